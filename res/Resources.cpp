/*
 * Loads the compiled-in images first, then hands every dialog template and the application title
 * to the framework.
 */
#include "res/Resources.h"

#include <QtCore/QtGlobal>

#include "framework/win/DialogTemplate.h"
#include "res/DialogTemplates.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands at file scope.
static void InitImages() { Q_INIT_RESOURCE(velmorax_images); }

namespace vmx::res {

void Install() {
  InitImages();
  for (const auto& t : DialogTemplates()) RegisterDialogTemplate(t);
  RegisterString(AFX_IDS_APP_TITLE, "Velmorax");
}

}  // namespace vmx::res
