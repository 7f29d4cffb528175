// Dialog templates as data: the program's resources register theirs, dialogs
// are built from them by id. Positions and sizes are in dialog units
// (2 pixels across and down).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/win/Win.h"

namespace vmx {

constexpr int kPixelsPerDialogUnit = 2;

struct ControlTemplate {
  int id;                 // IDC_STATIC (-1) for none
  const char* className;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR"
  const char* text;
  int x, y, cx, cy;
  DWORD style;
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* fontFace;
  int fontPoints;
  int x, y, cx, cy;  // cx, cy: the client area
  DWORD style;
  std::vector<ControlTemplate> controls;  // in tab order
};

// Makes t (copied) the template of its id, replacing an earlier one.
void RegisterDialogTemplate(const DialogTemplate& t);
// Null when no template has that id.
const DialogTemplate* FindDialogTemplate(int id);

// String resources (the application's title is string 57344).
void RegisterString(UINT id, const std::string& text);
std::string LoadResString(UINT id);

}  // namespace vmx

constexpr UINT AFX_IDS_APP_TITLE = 57344;
