// What the program asks of the person in front of it: beeps, message boxes,
// file dialogs, the wait cursor and the help page. The Qt implementation is
// what users see; RecordingServices lets tests script and check the sequence.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

// File dialog options the program uses.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

namespace vmx {

struct FileDialogRequest {
  bool open = true;          // open dialog; false: save dialog
  std::string defaultExt;    // added to a name given without an extension
  std::string initialName;
  DWORD flags = 0;           // OFN_*
  std::string filter;        // "desc|pattern|desc|pattern||"
  std::string folder;        // where the dialog opens; empty: the current directory
  bool operator==(const FileDialogRequest&) const = default;
};

class UserServices {
 public:
  virtual ~UserServices() = default;
  virtual void Beep(UINT type) = 0;
  // Shows an OK-only box captioned with the program's title; type carries the icon.
  virtual int MessageBox(const std::string& text, UINT type) = 0;
  // The full path chosen, or nothing when the user cancelled.
  virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Opens the help page; false when no viewer could be started.
  virtual bool ShowHelp(const std::string& path) = 0;
};

// The services in force; a silent recorder until a front end installs its own.
UserServices& Services();
// Installs s (not owned) and returns the previous one; null restores the default.
UserServices* InstallServices(UserServices* s);

// Records every call in order and answers file dialogs from a script.
class RecordingServices : public UserServices {
 public:
  enum class Kind { Beep, Box, FileDialog, WaitCursor, Help };
  struct Event {
    Kind kind;
    UINT type = 0;          // beep or box type
    std::string text;       // box text, help path
    FileDialogRequest dialog;
    bool on = false;        // wait cursor
    bool operator==(const Event&) const = default;
  };

  void Beep(UINT type) override;
  int MessageBox(const std::string& text, UINT type) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  void SetWaitCursor(bool on) override;
  bool ShowHelp(const std::string& path) override;

  // Answers for the next file dialogs, in order; nothing left means Cancel.
  void QueueFileDialogAnswer(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }
  // Called whenever a box is shown (a test may look at the program's state then).
  std::function<void(const std::string&)> onMessageBox;

  std::vector<Event> events;
  std::vector<std::string> BoxTexts() const;
  void Clear() { events.clear(); }

  static Event BeepEvent(UINT type) { return {Kind::Beep, type, {}, {}, false}; }
  static Event BoxEvent(const std::string& text, UINT type) { return {Kind::Box, type, text, {}, false}; }

 private:
  std::deque<std::optional<std::string>> m_answers;
};

// Installs a recorder for the lifetime of the object (tests).
class ScopedRecordingServices : public RecordingServices {
 public:
  ScopedRecordingServices() : m_previous(InstallServices(this)) {}
  ~ScopedRecordingServices() override { InstallServices(m_previous); }
  ScopedRecordingServices(const ScopedRecordingServices&) = delete;
  ScopedRecordingServices& operator=(const ScopedRecordingServices&) = delete;

 private:
  UserServices* m_previous;
};

}  // namespace vmx
