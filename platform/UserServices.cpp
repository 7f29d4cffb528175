#include "platform/UserServices.h"

namespace vmx {

namespace {
RecordingServices& DefaultServices() {
  static RecordingServices quiet;
  return quiet;
}
UserServices* g_services = nullptr;
}  // namespace

UserServices& Services() { return g_services ? *g_services : DefaultServices(); }

UserServices* InstallServices(UserServices* s) {
  UserServices* previous = g_services;
  g_services = s;
  return previous;
}

void RecordingServices::Beep(UINT type) { events.push_back(BeepEvent(type)); }

int RecordingServices::MessageBox(const std::string& text, UINT type) {
  events.push_back(BoxEvent(text, type));
  if (onMessageBox) onMessageBox(text);
  return IDOK;
}

std::optional<std::string> RecordingServices::FileDialog(const FileDialogRequest& request) {
  events.push_back({Kind::FileDialog, 0, {}, request, false});
  if (m_answers.empty()) return std::nullopt;
  auto answer = std::move(m_answers.front());
  m_answers.pop_front();
  return answer;
}

void RecordingServices::SetWaitCursor(bool on) { events.push_back({Kind::WaitCursor, 0, {}, {}, on}); }

bool RecordingServices::ShowHelp(const std::string& path) {
  events.push_back({Kind::Help, 0, path, {}, false});
  return true;
}

std::vector<std::string> RecordingServices::BoxTexts() const {
  std::vector<std::string> texts;
  for (const auto& e : events)
    if (e.kind == Kind::Box) texts.push_back(e.text);
  return texts;
}

}  // namespace vmx
