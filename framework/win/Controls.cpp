#include "framework/win/Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/win/Bridge.h"
#include "framework/win/Controls_p.h"
#include "framework/win/DialogTemplate.h"
#include "platform/Text.h"

namespace vmx::win {

namespace {

// Gives a control made from a template an object of its class until the
// program attaches its own (SubclassDlgItem); it lives as long as the widget.
class WrapperHolder : public QObject {
 public:
  WrapperHolder(QWidget* control, std::unique_ptr<CWnd> wnd) : QObject(control), m_wnd(std::move(wnd)) {
    Bind(control, m_wnd.get());
  }
  ~WrapperHolder() override { m_wnd->m_hWnd = nullptr; }

 private:
  std::unique_ptr<CWnd> m_wnd;
};

class OwnerDrawButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    auto* button = dynamic_cast<CButton*>(Bound(this));
    if (!button) return;
    CDC dc;
    DcAccess::Begin(dc, &painter);
    DRAWITEMSTRUCT item{&dc, CRect(0, 0, width(), height()), isDown(), hasFocus(), !isEnabled()};
    button->DrawItem(&item);
    DcAccess::Begin(dc, nullptr);
    // A picture button with no image of its own for the disabled state (HELP
    // and EXIT while a dump goes out) is washed out, so that it does not
    // look as if it would take a click.
    if (auto* bitmap = dynamic_cast<CBitmapButton*>(button); bitmap && !isEnabled() && !bitmap->m_bitmapDisabled.IsValid())
      painter.fillRect(rect(), QColor(192, 192, 192, 150));
  }
};

}  // namespace

ScrollBarWidget::ScrollBarWidget(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  // The position changes only when the program sets it; Qt's own stepping is
  // undone in OnAction and reported as a scroll code instead.
  setTracking(false);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
  connect(this, &QAbstractSlider::sliderPressed, this, [this] {
    m_dragging = true;
    m_positionSent = false;
  });
  connect(this, &QAbstractSlider::sliderMoved, this, [this](int pos) { Send(SB_THUMBTRACK, pos); });
}

void ScrollBarWidget::Send(UINT code, int pos) {
  Msg m;
  m.message = orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
  m.code = code;
  m.pos = static_cast<UINT>(pos);  // take it as a signed 16-bit number, as the old one was
  m.bar = dynamic_cast<CScrollBar*>(Bound(this));
  Deliver(window(), m);
}

void ScrollBarWidget::OnAction(int action) {
  UINT code;
  switch (action) {
    case SliderSingleStepSub: code = SB_LINEUP; break;
    case SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case SliderPageStepSub: code = SB_PAGEUP; break;
    case SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case SliderToMinimum: code = SB_TOP; break;
    case SliderToMaximum: code = SB_BOTTOM; break;
    case SliderMove:
      if (isSliderDown()) return;  // tracking arrives through sliderMoved
      code = SB_THUMBPOSITION;
      m_positionSent = true;
      break;
    default: return;
  }
  // The thumb position travels with SB_THUMBPOSITION; the other codes carry
  // the bar's own position.
  const int requested = code == SB_THUMBPOSITION ? sliderPosition() : value();
  setSliderPosition(value());
  Send(code, requested);
}

void ScrollBarWidget::ReleaseThumb() {
  if (m_dragging && !m_positionSent) Send(SB_THUMBPOSITION, sliderPosition());
  m_dragging = m_positionSent = false;
  setSliderPosition(value());
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* e) {
  const bool dragging = m_dragging;
  QScrollBar::mouseReleaseEvent(e);
  if (dragging) ReleaseThumb();
  Send(SB_ENDSCROLL, 0);
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* e) {
  QScrollBar::keyPressEvent(e);
  if (e->isAccepted()) Send(SB_ENDSCROLL, 0);
}

void ScrollBarWidget::wheelEvent(QWheelEvent* e) {
  QScrollBar::wheelEvent(e);
  Send(SB_ENDSCROLL, 0);
}

namespace {
// A multi-line edit without a scroll bar of its own shows what its dialog
// pages through (the hex viewer's screen): the wheel over it and the paging
// keys are the dialog's, not a move of the caret in a text that fits.
class PagesItsDialog : public QObject {
 public:
  explicit PagesItsDialog(QWidget* edit) : QObject(edit) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::Wheel) {
      const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
      if (delta != 0) DeliverWheel(w, delta);
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (const UINT vk = PagingKey(k->key()); vk && !(k->modifiers() & ~Qt::KeypadModifier)) {
        DeliverPagingKey(w, vk);
        return true;
      }
    }
    return false;
  }
};
// A push button moves the focus with the arrow keys; a dialog that asks for
// the paging keys (the hex viewer pages with them) hears them first.
class PagingKeysFirst : public QObject {
 public:
  explicit PagingKeysFirst(QWidget* button) : QObject(button) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const UINT vk = PagingKey(k->key());
    return vk && !(k->modifiers() & ~Qt::KeypadModifier) && DeliverPagingKey(static_cast<QWidget*>(watched), vk);
  }
};
}  // namespace

QWidget* CreateControl(QWidget* parent, const ControlTemplate& t) {
  const std::string cls = vmx::UpperAscii(t.className ? t.className : "");
  const DWORD low = t.style & 0xFFFF;
  const QString text = QString::fromUtf8(t.text ? t.text : "");
  QWidget* w = nullptr;
  std::unique_ptr<CWnd> wrapper;
  Qt::FocusPolicy untabbed = Qt::ClickFocus;

  if (cls == "BUTTON") {
    if ((low & 0xF) == BS_OWNERDRAW) {
      auto* b = new OwnerDrawButton(parent);
      b->setText(text);
      w = b;
    } else {
      auto* b = new QPushButton(text, parent);
      b->setAutoDefault(false);  // the dialog decides what Enter means
      b->setDefault(false);
      w = b;
    }
    QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                     [w] { Notify(w, BN_CLICKED); });
    w->installEventFilter(new PagingKeysFirst(w));
    wrapper = std::make_unique<CButton>();
  } else if (cls == "STATIC") {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // texts from files never turn into markup
    l->setText(text);
    const DWORD kind = low & 0xF;
    l->setAlignment((kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                    Qt::AlignTop);
    l->setWordWrap(kind != SS_LEFTNOWORDWRAP);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    w = l;
    untabbed = Qt::NoFocus;
    wrapper = std::make_unique<CStatic>();
  } else if (cls == "EDIT") {
    if (low & ES_MULTILINE) {
      auto* e = new QPlainTextEdit(parent);
      e->setPlainText(text);
      e->setReadOnly(low & ES_READONLY);
      e->setLineWrapMode((low & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      e->setVerticalScrollBarPolicy((t.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      e->setHorizontalScrollBarPolicy((t.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      if (!(t.style & WS_BORDER)) e->setFrameShape(QFrame::NoFrame);
      if (!(t.style & WS_VSCROLL)) {
        auto* filter = new PagesItsDialog(e);
        e->installEventFilter(filter);
        e->viewport()->installEventFilter(filter);
      }
      w = e;
    } else {
      auto* e = new QLineEdit(text, parent);
      e->setReadOnly(low & ES_READONLY);
      e->setFrame(t.style & WS_BORDER);
      QObject::connect(e, &QLineEdit::textChanged, e, [e] {
        Notify(e, EN_UPDATE);
        Notify(e, EN_CHANGE);
      });
      w = e;
    }
    wrapper = std::make_unique<CEdit>();
  } else if (cls == "LISTBOX") {
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setVerticalScrollBarPolicy((t.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (low & LBS_NOTIFY) {
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { Notify(l, LBN_SELCHANGE); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { Notify(l, LBN_DBLCLK); });
    }
    w = l;
    wrapper = std::make_unique<CListBox>();
  } else if (cls == "COMBOBOX") {
    auto* c = new QComboBox(parent);
    QObject::connect(c, &QComboBox::activated, c, [c] { Notify(c, CBN_SELCHANGE); });
    w = c;
    wrapper = std::make_unique<CComboBox>();
  } else if (cls == "SCROLLBAR") {
    w = new ScrollBarWidget((low & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    untabbed = Qt::NoFocus;
    wrapper = std::make_unique<CScrollBar>();
  } else {
    w = new QWidget(parent);
    untabbed = Qt::NoFocus;
    wrapper = std::make_unique<CWnd>();
  }

  SetControlId(w, t.id);
  SetControlStyle(w, t.style);
  const int u = kPixelsPerDialogUnit;
  QRect geometry(t.x * u, t.y * u, t.cx * u, t.cy * u);
  // A combo box's template height is that of its open list.
  if (cls == "COMBOBOX") geometry.setHeight(w->sizeHint().height());
  w->setGeometry(geometry);
  w->setFocusPolicy((t.style & WS_TABSTOP) ? Qt::StrongFocus : untabbed);
  w->setEnabled(!(t.style & WS_DISABLED));
  if (!(t.style & WS_VISIBLE)) w->hide();
  new WrapperHolder(w, std::move(wrapper));
  return w;
}

}  // namespace vmx::win

using namespace vmx::win;

namespace {
QListWidget* List(HWND h) { return h ? qobject_cast<QListWidget*>(W(h)) : nullptr; }
QComboBox* Combo(HWND h) { return h ? qobject_cast<QComboBox*>(W(h)) : nullptr; }
ScrollBarWidget* Bar(HWND h) { return h ? dynamic_cast<ScrollBarWidget*>(W(h)) : nullptr; }

// Lets the open list grow past the box to its longest entry and a scroll bar.
// Measured from the texts: the style's item hint does not look at them.
void FitOpenList(QComboBox* c) {
  QAbstractItemView* v = c->view();
  const QFontMetrics metrics(v->font());
  int widest = 0;
  for (int i = 0; i < c->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(c->itemText(i)));
  // The entries' margins (a check column and padding on either side).
  const int margins = 4 * metrics.height();
  v->setMinimumWidth(widest ? widest + margins + v->verticalScrollBar()->sizeHint().width() : 0);
}
}  // namespace

// --- CBitmapButton ----------------------------------------------------------

BOOL CBitmapButton::LoadBitmaps(const char* normal, const char* selected, const char* focus, const char* disabled) {
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  bool ok = m_bitmap.LoadBitmap(normal);
  if (selected) ok = m_bitmapSel.LoadBitmap(selected) && ok;
  if (focus) ok = m_bitmapFocus.LoadBitmap(focus) && ok;
  if (disabled) ok = m_bitmapDisabled.LoadBitmap(disabled) && ok;
  if (m_hWnd) W(m_hWnd)->update();
  return ok ? TRUE : FALSE;
}

void CBitmapButton::SizeToContent() {
  if (!m_hWnd || !m_bitmap.IsValid()) return;
  const CSize size = m_bitmap.GetSize();
  W(m_hWnd)->resize(size.cx, size.cy);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
  CBitmap* image = &m_bitmap;
  if (item->disabled && m_bitmapDisabled.IsValid()) image = &m_bitmapDisabled;
  else if (item->selected && m_bitmapSel.IsValid()) image = &m_bitmapSel;
  else if (item->focused && m_bitmapFocus.IsValid()) image = &m_bitmapFocus;
  if (!image->IsValid()) return;
  CDC memory;
  memory.CreateCompatibleDC(item->pDC);
  CBitmap* old = memory.SelectObject(image);
  const CSize size = image->GetSize();
  item->pDC->BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

// --- CEdit ------------------------------------------------------------------

void CEdit::SetSel(int start, int end) {
  if (!m_hWnd) return;
  if (auto* e = qobject_cast<QLineEdit*>(W(m_hWnd))) {
    const int last = end < 0 ? static_cast<int>(e->text().size()) : end;
    e->setSelection(start, last - start);
  }
}

void CEdit::FitTextArea(int columns, int lines) {
  auto* e = m_hWnd ? qobject_cast<QPlainTextEdit*>(W(m_hWnd)) : nullptr;
  if (!e) return;
  const qreal margins = 2 * e->document()->documentMargin();
  const QRect area = e->contentsRect();
  auto fits = [&](const QFont& font) {
    const QFontMetricsF m(font);
    // One pixel more across for the text cursor at a line's end; lines take
    // whole pixels.
    return m.horizontalAdvance(QString(columns, QChar('0'))) + 1 + margins <= area.width() &&
           lines * std::ceil(m.lineSpacing()) + margins <= area.height();
  };
  QFont font = e->font();
  QFont larger = font;
  font.setPixelSize(6);
  for (int size = 7; size <= 96; ++size) {
    larger.setPixelSize(size);
    if (!fits(larger)) break;
    font = larger;
  }
  e->setFont(font);
}

// --- CListBox ---------------------------------------------------------------

int CListBox::AddString(const std::string& text) {
  QListWidget* l = List(m_hWnd);
  if (!l) return LB_ERR;
  const QString t = QString::fromStdString(text);
  int at = l->count();
  if (ControlStyle(l) & LBS_SORT) {
    at = 0;
    while (at < l->count() && QString::compare(l->item(at)->text(), t, Qt::CaseInsensitive) <= 0) ++at;
  }
  return InsertString(at, text);
}

int CListBox::InsertString(int index, const std::string& text) {
  QListWidget* l = List(m_hWnd);
  if (!l || index > l->count()) return LB_ERR;
  if (index < 0) index = l->count();
  const QSignalBlocker quiet(l);
  l->insertItem(index, QString::fromStdString(text));
  return index;
}

int CListBox::DeleteString(int index) {
  QListWidget* l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  const QSignalBlocker quiet(l);
  delete l->takeItem(index);
  return l->count();
}

void CListBox::ResetContent() {
  if (QListWidget* l = List(m_hWnd)) {
    const QSignalBlocker quiet(l);
    l->clear();
  }
}

int CListBox::GetCount() const {
  QListWidget* l = List(m_hWnd);
  return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
  QListWidget* l = List(m_hWnd);
  if (!l) return LB_ERR;
  const auto selected = l->selectedItems();
  return selected.isEmpty() ? LB_ERR : l->row(selected.first());
}

int CListBox::SetCurSel(int index) {
  QListWidget* l = List(m_hWnd);
  if (!l) return LB_ERR;
  const QSignalBlocker quiet(l);
  if (index < 0 || index >= l->count()) {
    l->clearSelection();
    l->setCurrentRow(-1);
    return index < 0 ? 0 : LB_ERR;
  }
  l->setCurrentRow(index);
  l->item(index)->setSelected(true);
  return index;
}

int CListBox::GetText(int index, std::string& text) const {
  QListWidget* l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  text = l->item(index)->text().toStdString();
  return static_cast<int>(text.size());
}

// --- CComboBox --------------------------------------------------------------

int CComboBox::AddString(const std::string& text) { return InsertString(-1, text); }

int CComboBox::InsertString(int index, const std::string& text) {
  QComboBox* c = Combo(m_hWnd);
  if (!c || index > c->count()) return CB_ERR;
  if (index < 0) index = c->count();
  const QSignalBlocker quiet(c);
  const bool wasEmpty = c->count() == 0;
  c->insertItem(index, QString::fromStdString(text));
  if (wasEmpty) c->setCurrentIndex(-1);  // a list gains no selection by being filled
  FitOpenList(c);
  return index;
}

int CComboBox::DeleteString(int index) {
  QComboBox* c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  const QSignalBlocker quiet(c);
  c->removeItem(index);
  FitOpenList(c);
  return c->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* c = Combo(m_hWnd)) {
    const QSignalBlocker quiet(c);
    c->clear();
    FitOpenList(c);
  }
}

int CComboBox::GetCount() const {
  QComboBox* c = Combo(m_hWnd);
  return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  QComboBox* c = Combo(m_hWnd);
  return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
  QComboBox* c = Combo(m_hWnd);
  if (!c) return CB_ERR;
  const QSignalBlocker quiet(c);
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(index);
  return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
  QComboBox* c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  text = c->itemText(index).toStdString();
  return static_cast<int>(text.size());
}

int CComboBox::GetDroppedWidth() const {
  QComboBox* c = Combo(m_hWnd);
  return c ? std::max(c->width(), c->view()->minimumWidth()) : CB_ERR;
}

// --- CToolTipCtrl -----------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* parent) {
  m_pParent = parent;
  return parent && parent->m_hWnd ? TRUE : FALSE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text) {
  if (!m_pParent || !tool || !tool->m_hWnd) return FALSE;
  W(tool->m_hWnd)->setToolTip(QString::fromStdString(text));
  return TRUE;
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* tool) { AddTool(tool, text); }

void CToolTipCtrl::GetText(std::string& text, const CWnd* tool) const {
  text = tool && tool->m_hWnd ? W(tool->m_hWnd)->toolTip().toStdString() : std::string();
}

// --- CScrollBar -------------------------------------------------------------

BOOL CScrollBar::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!parent || !parent->m_hWnd || m_hWnd) return FALSE;
  auto* bar = new ScrollBarWidget((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, W(parent->m_hWnd));
  SetControlId(bar, static_cast<int>(id));
  SetControlStyle(bar, style);
  bar->setGeometry(ToQRect(rect));
  bar->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
  bar->setEnabled(!(style & WS_DISABLED));
  bar->setVisible(style & WS_VISIBLE);
  Bind(bar, this);
  return TRUE;
}

int CScrollBar::GetScrollPos() const {
  ScrollBarWidget* b = Bar(m_hWnd);
  return b ? b->value() : 0;
}

int CScrollBar::SetScrollPos(int pos, BOOL) {
  ScrollBarWidget* b = Bar(m_hWnd);
  if (!b) return 0;
  const int previous = b->value();
  const QSignalBlocker quiet(b);
  // A thumb the user holds stays under the mouse; it is let go where it is.
  const bool held = b->isSliderDown();
  const int thumb = b->sliderPosition();
  b->setValue(pos);
  b->setSliderPosition(held ? thumb : b->value());
  return previous;
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
  ScrollBarWidget* b = Bar(m_hWnd);
  if (minPos) *minPos = b ? b->minimum() : 0;
  if (maxPos) *maxPos = b ? b->maximum() : 0;
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL) {
  if (ScrollBarWidget* b = Bar(m_hWnd)) {
    const QSignalBlocker quiet(b);
    b->setRange(minPos, maxPos);
  }
}

BOOL CScrollBar::EnableScrollBar(UINT arrows) {
  if (!m_hWnd) return FALSE;
  W(m_hWnd)->setEnabled(arrows != ESB_DISABLE_BOTH);
  return TRUE;
}

void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
