#include "framework/win/DialogTemplate.h"

#include <map>

namespace vmx {

namespace {
std::map<int, DialogTemplate>& Templates() {
  static std::map<int, DialogTemplate> templates;
  return templates;
}
std::map<UINT, std::string>& Strings() {
  static std::map<UINT, std::string> strings;
  return strings;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& t) { Templates().insert_or_assign(t.id, t); }

const DialogTemplate* FindDialogTemplate(int id) {
  const auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : &it->second;
}

void RegisterString(UINT id, const std::string& text) { Strings().insert_or_assign(id, text); }

std::string LoadResString(UINT id) {
  const auto it = Strings().find(id);
  return it == Strings().end() ? std::string() : it->second;
}

}  // namespace vmx
