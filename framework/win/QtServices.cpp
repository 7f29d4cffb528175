#include "framework/win/QtServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

#include "framework/win/Bridge.h"
#include "framework/win/WinApp.h"

namespace vmx::win {

namespace {

// The program's window a box or dialog belongs to: the modal one open, else
// the one active last; before the first window, none.
QWidget* Owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* last = LastActiveWindow(); last && last->isVisible()) return last;
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && W(main->m_hWnd)->isVisible()) return W(main->m_hWnd);
  // A window still being built (the panel reporting a port at start-up) is
  // shown before the window system has activated it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<WindowWidget*>(w) && Bound(w) && w->isVisible()) return w;
  return nullptr;
}

// Icons and types told by name alone. Qt's own provider reads a file to tell
// its type, on the window's thread as the list fills, and a read of
// /proc/kmsg, a FIFO, a device or a stalled network mount never returns.
// Called from the dialog's gatherer thread too: it only hands out copies.
class NameOnlyIcons : public QFileIconProvider {
 public:
  NameOnlyIcons()
      : m_folder(QFileIconProvider::icon(Folder)),
        m_file(QFileIconProvider::icon(File)),
        m_drive(QFileIconProvider::icon(Drive)) {
    setOptions(DontUseCustomDirectoryIcons);
  }
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return m_drive;
    return info.isDir() ? m_folder : m_file;
  }
  QString type(const QFileInfo& info) const override {
    // The word Qt's own dialog uses for a folder, in its translation.
    if (info.isDir()) return QGuiApplication::translate("QFileDialog", "Folder");
    return m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
  }

 private:
  QIcon m_folder, m_file, m_drive;
  QMimeDatabase m_mime;
};

// Esc in the file name's completion list leaves the dialog, as Esc anywhere
// else in it does, instead of only closing the list.
class EscapeLeaves : public QObject {
 public:
  explicit EscapeLeaves(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      if (auto* popup = qobject_cast<QWidget*>(watched)) popup->hide();
      m_dialog->reject();
      return true;
    }
    return false;
  }

 private:
  QDialog* m_dialog;
};

// Where a dialog of that size sits centred over the owner (else the
// screen), kept on the owner's screen.
QPoint CentredOver(const QWidget* owner, QSize size) {
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const QRect over = owner ? owner->frameGeometry() : area;
  QPoint at = over.center() - QPoint(size.width() / 2, size.height() / 2);
  if (!area.isNull()) {
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
  }
  return at;
}

// Qt's dialog gives its detail columns fixed widths, which cut a Japanese
// type or a date short. Each gets room for its widest likely text: a date
// as the model writes one, the folder word or a type of the filters'
// extensions; the dialog grows by as much, within the screen.
void WidenDetailColumns(QFileDialog& dialog, const std::vector<NameFilter>& filters, const QFileIconProvider& icons) {
  auto* view = dialog.findChild<QTreeView*>("treeView");
  if (!view) return;
  QHeaderView* header = view->header();
  const QFontMetrics fm(view->font());
  const int pad = 3 * fm.averageCharWidth();
  QStringList types{icons.type(QFileInfo(QDir::rootPath()))};
  QMimeDatabase mime;
  for (const auto& f : filters)
    for (const auto& p : f.patterns)
      if (p.starts_with("*.") && p.find_first_of("*?[", 2) == std::string::npos)
        types << mime.mimeTypeForFile(QString::fromStdString("x" + p.substr(1)), QMimeDatabase::MatchExtension).comment();
  int type = 0;
  for (const QString& t : types) type = std::max(type, fm.horizontalAdvance(t));
  const QString date = QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
  const int want[] = {0, 0, std::min(type, 24 * fm.averageCharWidth()) + pad, fm.horizontalAdvance(date) + pad};
  int grow = 0;
  for (int column : {2, 3}) {
    if (column >= header->count() || header->sectionSize(column) >= want[column]) continue;
    grow += want[column] - header->sectionSize(column);
    header->resizeSection(column, want[column]);
  }
  QScreen* screen = dialog.screen();
  const int room = screen ? screen->availableGeometry().width() - (dialog.frameGeometry().width() - dialog.width()) : 1 << 20;
  dialog.resize(std::min(dialog.width() + grow, std::max(dialog.width(), room)), dialog.height());
}

QString Title() { return QString::fromStdString(AfxGetApp() ? AfxGetApp()->GetTitle() : std::string("Velmorax")); }

}  // namespace

void QtServices::Beep(UINT type) {
  // The desktop's sound theme when its player is there, the bell otherwise.
  static const QString player = QStandardPaths::findExecutable("canberra-gtk-play");
  const char* event = type == MB_ICONEXCLAMATION ? "dialog-warning"
                      : type == MB_ICONASTERISK  ? "dialog-information"
                      : type == MB_ICONHAND      ? "dialog-error"
                      : type == MB_ICONQUESTION  ? "dialog-question"
                                                 : "bell";
  if (!player.isEmpty() && QProcess::startDetached(player, {"-i", event})) return;
  QApplication::beep();
}

int QtServices::MessageBox(const std::string& text, UINT type) {
  const UINT icon = type & 0xF0;
  const QMessageBox::Icon qtIcon = icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                   : icon == MB_ICONASTERISK  ? QMessageBox::Information
                                   : icon == MB_ICONHAND      ? QMessageBox::Critical
                                   : icon == MB_ICONQUESTION  ? QMessageBox::Question
                                                              : QMessageBox::NoIcon;
  QWidget* owner = Owner();
  QMessageBox box(qtIcon, Title(), QString::fromStdString(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  ReturnActivation(owner);
  return IDOK;
}

std::vector<NameFilter> NameFilters(const std::string& filter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
    pieces.push_back(filter.substr(start, bar - start));
  if (start < filter.size()) pieces.push_back(filter.substr(start));
  std::vector<NameFilter> filters;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    NameFilter f{pieces[i], {}};
    if (f.label.empty()) break;  // the "||" at the end
    const std::string& p = pieces[i + 1];
    for (std::size_t from = 0, semi; from <= p.size(); from = semi + 1) {
      semi = p.find(';', from);
      if (semi == std::string::npos) semi = p.size();
      std::string one = p.substr(from, semi - from);
      if (one == "*.*") one = "*";
      if (!one.empty()) f.patterns.push_back(one);
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

std::optional<std::string> QtServices::FileDialog(const FileDialogRequest& request) {
  NameOnlyIcons icons;  // outlives the dialog
  QWidget* owner = Owner();
  QFileDialog dialog(owner);
  // Qt's own dialog: it honours the default extension and the overwrite
  // prompt the same way on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const std::vector<NameFilter> filters = NameFilters(request.filter);
  QStringList labels;
  for (const auto& f : filters) labels << QString::fromStdString(f.label);
  if (!labels.isEmpty()) {
    dialog.setNameFilters(labels);
    // Qt reads the patterns from a label's parentheses, where "*.*" would
    // hide every name without a dot: the list is filtered with our own.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const auto use = [model, filters](const QString& label) {
      for (const auto& f : filters) {
        if (QString::fromStdString(f.label) != label) continue;
        QStringList patterns;
        for (const auto& p : f.patterns) patterns << QString::fromStdString(p);
        if (model) model->setNameFilters(patterns);
        return;
      }
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, use](const QString& label) { QTimer::singleShot(0, &dialog, [use, label] { use(label); }); });
    use(labels.front());
  }
  if (!request.open && !request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
  if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDirectory(request.folder.empty() ? QDir::currentPath() : QString::fromStdString(request.folder));
  if (!request.initialName.empty()) dialog.selectFile(QString::fromStdString(request.initialName));
  dialog.setWindowModality(Qt::ApplicationModal);
  if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"); name && name->completer() && name->completer()->popup())
    name->completer()->popup()->installEventFilter(new EscapeLeaves(&dialog));
  // A position of our own: the window manager would put it in a corner.
  dialog.adjustSize();
  WidenDetailColumns(dialog, filters, icons);
  dialog.move(CentredOver(owner, dialog.frameGeometry().size()));
  const int result = dialog.exec();
  ReturnActivation(owner);
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

void QtServices::SetWaitCursor(bool on) {
  if (on) {
    if (m_waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (m_waitDepth > 0 && --m_waitDepth == 0) {
    QApplication::restoreOverrideCursor();
  }
}

bool QtServices::ShowHelp(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace vmx::win
