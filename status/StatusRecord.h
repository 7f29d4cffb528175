// Catalogue rows and the status every reporting object carries.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Types.h"

class CFileException;

// One constant catalogue row. Odd id: success or information; even id: error.
struct MessageRecord {
  WORD id;
  WORD flags;          // module tag, never tested
  const char* textJp;  // the only text ever shown
  const char* textEn;
};

inline constexpr MessageRecord kSuccessRecord{1, 0x0000, "正常終了", "Success"};

// A text made for a status together with its English twin, built from the
// same rows and values, so the terminal in other locales never has to look a
// Japanese text up again to find its English.
struct TwinText {
  std::string jp;
  std::string en;
  static TwinText Of(const MessageRecord& row) { return {row.textJp, row.textEn}; }
};
// A label row ("コピー先：") put before a text; the English label takes one blank after it.
TwinText Labelled(const MessageRecord& label, const TwinText& text);
// text with "{}" replaced by the values in order and "{N}" by value N (0-9);
// a value that is not given leaves nothing.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);
// A row's two texts, filled in with the same values.
TwinText Filled(const MessageRecord& row, std::initializer_list<std::string_view> values);

class StatusRecord {
 public:
  // Field sizes of the old buffers, counted in characters, the NUL excluded.
  static constexpr std::size_t kTextChars = 129;
  static constexpr std::size_t kFileErrorChars = 129;
  static constexpr std::size_t kMidiErrorChars = 127;

  StatusRecord() { Reset(); }

  void Reset();
  // record = row; text = the given text if any (cut to the field), else the
  // row's textJp. textEn is the given twin's, else the row's own English.
  void Set(const MessageRecord& row, const char* text = nullptr);
  void Set(const MessageRecord& row, const std::string& text) { Set(row, text.c_str()); }
  void Set(const MessageRecord& row, const TwinText& text);
  // Takes over another status (which may be this one); reports when asked.
  bool CopyFrom(const StatusRecord& source, const char* text, bool report);
  bool IsSuccess() const { return IsSuccessRow(record); }
  // On failure: exclamation beep, then the box with text; false.
  bool Report() const;
  // Beep and box for one row, without touching the status.
  static void ShowRecord(const MessageRecord& row);
  static const char* RecordText(const MessageRecord& row) { return row.textJp; }
  // Fills fileErrorText (and its twin) from the exception's cause; with show,
  // the box comes first and its exclamation beep after it.
  TwinText SetFileErrorText(const CFileException& e, bool show);
  // Stores a driver's error text in midiErrorText (cut to its field).
  TwinText SetMidiErrorTextRaw(const TwinText& text);

  static bool IsSuccessRow(const MessageRecord& row);

  MessageRecord record = kSuccessRecord;
  std::string text;
  std::string fileErrorText;
  std::string midiErrorText;
  // The English twins of the three texts, which the terminal shows in other locales.
  std::string textEn;
  std::string fileErrorTextEn;
  std::string midiErrorTextEn;
};
