// Draws the control panel's button images, the keyboard window's images,
// cursors and icon, and the program's icon into a folder (normally res/):
// vmx_image_gen <folder>. The program's icon is also drawn at the desktop's
// sizes under <folder>/icons/hicolor/, as installed. Every image is drawn
// from one description, so the states of a button differ only in what marks
// the state: a raised or sunken bevel, and a greyed, embossed picture for a
// button that cannot be used.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace {

enum class State { Normal, Pressed, Disabled };

const QColor kFace(192, 192, 192);
const QColor kPressedFace(168, 168, 168);
const QColor kShadow(128, 128, 128);
const QColor kDark(0, 0, 0);

// A picture draws itself in a box with the colours it is given; a disabled
// button draws it twice in flat colours (white, then grey on top) instead.
using Picture = std::function<void(QPainter&, const QRectF&, bool flat, const QColor& flatColor)>;

QColor Pick(bool flat, const QColor& flatColor, const QColor& own) { return flat ? flatColor : own; }

void Bevel(QPainter& p, const QSize& size, State state) {
  const int w = size.width(), h = size.height();
  p.fillRect(0, 0, w, h, state == State::Pressed ? kPressedFace : kFace);
  p.setPen(kDark);
  p.drawRect(0, 0, w - 1, h - 1);
  if (state == State::Pressed) {
    p.setPen(kShadow);
    p.drawLine(1, 1, w - 2, 1);
    p.drawLine(1, 1, 1, h - 2);
    p.drawLine(2, 2, w - 3, 2);
    p.drawLine(2, 2, 2, h - 3);
  } else {
    p.setPen(Qt::white);
    p.drawLine(1, 1, w - 2, 1);
    p.drawLine(1, 1, 1, h - 2);
    p.drawLine(2, 2, w - 3, 2);
    p.drawLine(2, 2, 2, h - 3);
    p.setPen(kShadow);
    p.drawLine(1, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, 1, w - 2, h - 2);
    p.drawLine(2, h - 3, w - 3, h - 3);
    p.drawLine(w - 3, 2, w - 3, h - 3);
  }
}

QImage Button(const QSize& size, State state, const Picture& picture, const QString& label) {
  QImage image(size, QImage::Format_ARGB32);
  QPainter p(&image);
  Bevel(p, size, state);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const qreal shift = state == State::Pressed ? 2 : 0;  // a pressed face moves in
  const qreal inset = size.width() > 40 ? 6 : 4;
  QRectF box(inset + shift, inset + shift, size.width() - 2 * inset, size.height() - 2 * inset);
  QRectF text;
  if (!label.isEmpty()) {
    text = QRectF(box.left(), box.bottom() - 13, box.width(), 13);
    box.setBottom(text.top() - 1);
  }
  const auto draw = [&](qreal dx, bool flat, const QColor& flatColor) {
    p.save();
    p.translate(dx, dx);
    picture(p, box, flat, flatColor);
    if (!label.isEmpty()) {
      QFont font("DejaVu Sans");
      font.setPixelSize(11);
      font.setBold(true);
      p.setFont(font);
      p.setPen(flat ? flatColor : QColor(0, 0, 0));
      p.drawText(text, Qt::AlignCenter, label);
    }
    p.restore();
  };
  if (state == State::Disabled) {
    draw(1, true, Qt::white);
    draw(0, true, kShadow);
  } else {
    draw(0, false, {});
  }
  return image;
}

// --- pictures ---------------------------------------------------------------

// SEND: a green arrow leaving to the right.
void SendPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  const qreal cy = b.center().y(), l = b.left() + 6, r = b.right() - 6;
  QPainterPath arrow;
  arrow.moveTo(l, cy - 5);
  arrow.lineTo(r - 12, cy - 5);
  arrow.lineTo(r - 12, cy - 11);
  arrow.lineTo(r, cy);
  arrow.lineTo(r - 12, cy + 11);
  arrow.lineTo(r - 12, cy + 5);
  arrow.lineTo(l, cy + 5);
  arrow.closeSubpath();
  p.setPen(QPen(Pick(flat, fc, QColor(0, 80, 0)), 1.2));
  p.setBrush(Pick(flat, fc, QColor(0, 170, 0)));
  p.drawPath(arrow);
}

// RCV: a blue arrow coming down into a tray.
void RcvPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  const qreal cx = b.center().x(), t = b.top() + 1, trayTop = b.bottom() - 9;
  QPainterPath arrow;
  arrow.moveTo(cx - 5, t);
  arrow.lineTo(cx + 5, t);
  arrow.lineTo(cx + 5, trayTop - 10);
  arrow.lineTo(cx + 11, trayTop - 10);
  arrow.lineTo(cx, trayTop + 2);
  arrow.lineTo(cx - 11, trayTop - 10);
  arrow.lineTo(cx - 5, trayTop - 10);
  arrow.closeSubpath();
  p.setPen(QPen(Pick(flat, fc, QColor(0, 30, 120)), 1.2));
  p.setBrush(Pick(flat, fc, QColor(30, 90, 230)));
  p.drawPath(arrow);
  QPainterPath tray;
  tray.moveTo(cx - 18, trayTop - 3);
  tray.lineTo(cx - 18, b.bottom() - 1);
  tray.lineTo(cx + 18, b.bottom() - 1);
  tray.lineTo(cx + 18, trayTop - 3);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Pick(flat, fc, QColor(40, 40, 40)), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.drawPath(tray);
}

// STOP: a red octagon with a white bar.
void StopPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  const QPointF c = b.center();
  const qreal r = std::min(b.width(), b.height()) / 2 - 1, k = r * 0.414;
  QPolygonF octagon;
  octagon << QPointF(c.x() - k, c.y() - r) << QPointF(c.x() + k, c.y() - r) << QPointF(c.x() + r, c.y() - k)
          << QPointF(c.x() + r, c.y() + k) << QPointF(c.x() + k, c.y() + r) << QPointF(c.x() - k, c.y() + r)
          << QPointF(c.x() - r, c.y() + k) << QPointF(c.x() - r, c.y() - k);
  p.setPen(QPen(Pick(flat, fc, QColor(110, 0, 0)), 1.2));
  p.setBrush(Pick(flat, fc, QColor(220, 20, 20)));
  p.drawPolygon(octagon);
  if (!flat) p.fillRect(QRectF(c.x() - r * 0.6, c.y() - 2.5, r * 1.2, 5), Qt::white);
}

// KEYBOARD: white and black piano keys.
void KeyboardPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  p.setRenderHint(QPainter::Antialiasing, false);
  const int left = static_cast<int>(b.left()) + 1, top = static_cast<int>(b.top()) + 2;
  const int keyW = 4, keys = 5, height = 16;
  p.setPen(Pick(flat, fc, Qt::black));
  p.setBrush(flat ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
  for (int i = 0; i < keys; ++i) p.drawRect(left + i * keyW, top, keyW, height);
  p.setBrush(Pick(flat, fc, Qt::black));
  for (int i : {1, 2, 4}) p.drawRect(left + i * keyW - 1, top, 2, 9);
}

// PORT: a MIDI socket, five pins in a half circle and the key notch.
void PortPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  const QPointF c = b.center();
  const qreal r = std::min(b.width(), b.height()) / 2 - 0.5;
  p.setPen(QPen(Pick(flat, fc, Qt::black), 1.4));
  p.setBrush(flat ? QBrush(Qt::NoBrush) : QBrush(QColor(60, 60, 60)));
  p.drawEllipse(c, r, r);
  p.setPen(Qt::NoPen);
  p.setBrush(Pick(flat, fc, QColor(255, 210, 0)));
  for (double deg : {180.0, 225.0, 270.0, 315.0, 0.0}) {
    const double a = deg * 3.14159265 / 180;
    p.drawEllipse(QPointF(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55 + 1), 1.5, 1.5);
  }
  p.fillRect(QRectF(c.x() - 1.5, c.y() + r - 3, 3, 3), Pick(flat, fc, kFace));
}

// HELP: a blue question mark.
void HelpPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  QFont font("DejaVu Sans");
  font.setPixelSize(19);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Pick(flat, fc, QColor(0, 40, 200)));
  p.drawText(b, Qt::AlignCenter, "?");
}

// EXIT: an open door with an arrow going out.
void ExitPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  p.setRenderHint(QPainter::Antialiasing, false);
  const int l = static_cast<int>(b.left()) + 2, t = static_cast<int>(b.top()) + 1;
  p.setPen(Pick(flat, fc, Qt::black));
  p.setBrush(Qt::NoBrush);
  p.drawRect(l, t, 10, 17);  // the door frame
  p.setBrush(Pick(flat, fc, QColor(150, 80, 20)));
  QPolygon door;
  door << QPoint(l, t) << QPoint(l + 6, t + 3) << QPoint(l + 6, t + 20) << QPoint(l, t + 17);
  p.drawPolygon(door);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Pick(flat, fc, QColor(200, 0, 0)), 2.4, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(l + 9, t + 9), QPointF(l + 18, t + 9));
  QPainterPath head;
  head.moveTo(l + 20, t + 9);
  head.lineTo(l + 15, t + 4.5);
  head.lineTo(l + 15, t + 13.5);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Pick(flat, fc, QColor(200, 0, 0)));
  p.drawPath(head);
}

// HEXDUMP: hexadecimal digits on a sheet.
void HexDumpPicture(QPainter& p, const QRectF& b, bool flat, const QColor& fc) {
  p.setPen(Pick(flat, fc, Qt::black));
  p.setBrush(flat ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
  p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Pick(flat, fc, QColor(0, 0, 150)));
  p.drawText(b.adjusted(0, 1, 0, -b.height() / 2), Qt::AlignCenter, "F0");
  p.drawText(b.adjusted(0, b.height() / 2 - 1, 0, 0), Qt::AlignCenter, "7E");
}

// Drawn on a 32-pixel grid, scaled to size.
QImage AppIcon(int size = 32) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(20, 20, 60), 1));
  p.setBrush(QColor(30, 90, 230));
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
  PortPicture(p, QRectF(4, 4, 24, 24), false, {});
  return image;
}

// The same picture as AppIcon, as a scalable image for the desktop.
std::string AppIconSvg() {
  char buf[256];
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
      "  <rect x=\"0.5\" y=\"0.5\" width=\"31\" height=\"31\" rx=\"6\" ry=\"6\" fill=\"#1e5ae6\" "
      "stroke=\"#14143c\" stroke-width=\"1\"/>\n";
  // PortPicture in QRectF(4, 4, 24, 24)
  const double cx = 16, cy = 16, r = 11.5;
  std::snprintf(buf, sizeof buf,
                "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#3c3c3c\" stroke=\"#000000\" stroke-width=\"1.4\"/>\n", cx,
                cy, r);
  svg += buf;
  for (double deg : {180.0, 225.0, 270.0, 315.0, 0.0}) {
    const double a = deg * 3.14159265 / 180;
    std::snprintf(buf, sizeof buf, "  <circle cx=\"%.3f\" cy=\"%.3f\" r=\"1.5\" fill=\"#ffd200\"/>\n",
                  cx + std::cos(a) * r * 0.55, cy + std::sin(a) * r * 0.55 + 1);
    svg += buf;
  }
  std::snprintf(buf, sizeof buf, "  <rect x=\"%g\" y=\"%g\" width=\"3\" height=\"3\" fill=\"#c0c0c0\"/>\n", cx - 1.5,
                cy + r - 3);
  svg += buf;
  return svg + "</svg>\n";
}

// --- the keyboard window ------------------------------------------------------

// The sixteen colours of the old display; the keyboard's images keep to them.
QVector<QRgb> SixteenColours() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage SixteenColour(const QImage& image) {
  return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::ThresholdDither);
}

QImage Canvas(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// A white key: its left edge and top dark, its right edge shaded. Pressed it
// goes grey and sinks, the shading moving to its top.
QImage WhiteKey(bool pressed) {
  QImage image = Canvas(24, 119, pressed ? kFace : Qt::white);
  QPainter p(&image);
  p.setPen(kShadow);
  if (pressed) {
    p.drawLine(1, 1, 22, 1);
    p.drawLine(1, 2, 22, 2);
    p.drawLine(1, 1, 1, 117);
  } else {
    p.drawLine(22, 1, 22, 116);
    p.drawLine(1, 116, 22, 116);
  }
  p.setPen(kDark);
  p.drawLine(0, 0, 0, 118);
  p.drawLine(0, 0, 23, 0);
  p.drawLine(0, 118, 23, 118);
  p.drawLine(23, 0, 23, 118);
  return SixteenColour(image);
}

// A black key with a lighter front edge; pressed it turns grey and is one
// row longer, as a key pushed down shows more of its side.
QImage BlackKey(bool pressed) {
  const int h = pressed ? 88 : 87;
  QImage image = Canvas(16, h, pressed ? kShadow : kDark);
  QPainter p(&image);
  p.setPen(kDark);
  p.drawRect(0, 0, 15, h - 1);
  if (pressed) {
    p.fillRect(1, 1, 14, 3, kDark);
  } else {
    p.setPen(kShadow);
    p.drawLine(3, h - 8, 12, h - 8);
    p.fillRect(2, h - 7, 12, 5, kShadow);
    p.setPen(kFace);
    p.drawLine(3, 2, 3, h - 10);
  }
  return SixteenColour(image);
}

// A small push button with a black triangle pointing left or right.
QImage ArrowButton(bool right, bool pressed) {
  QImage image = Canvas(25, 17, kFace);
  QPainter p(&image);
  Bevel(p, image.size(), pressed ? State::Pressed : State::Normal);
  const int shift = pressed ? 1 : 0, cx = 12 + shift, cy = 8 + shift;
  QPolygon triangle;
  if (right) triangle << QPoint(cx - 3, cy - 5) << QPoint(cx + 3, cy) << QPoint(cx - 3, cy + 5);
  else triangle << QPoint(cx + 3, cy - 5) << QPoint(cx - 3, cy) << QPoint(cx + 3, cy + 5);
  p.setPen(kDark);
  p.setBrush(kDark);
  p.drawPolygon(triangle);
  return SixteenColour(image);
}

// The keyboard's own port button: a MIDI socket on a small push button.
QImage KeyboardPortButton(bool pressed) {
  QImage image = Canvas(17, 17, kFace);
  QPainter p(&image);
  Bevel(p, image.size(), pressed ? State::Pressed : State::Normal);
  const int o = pressed ? 1 : 0;
  p.setPen(kDark);
  p.setBrush(QColor(128, 128, 128));
  p.drawEllipse(3 + o, 3 + o, 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 0));
  for (const QPoint& pin : {QPoint(5, 8), QPoint(6, 6), QPoint(8, 5), QPoint(10, 6), QPoint(11, 8)})
    p.drawRect(pin.x() + o, pin.y() + o, 1, 1);
  return SixteenColour(image);
}

// The program switch: a dark lamp when off, a lit green one pressed in when on.
QImage ProgramSwitch(bool on) {
  QImage image = Canvas(11, 11, kFace);
  QPainter p(&image);
  p.setPen(kDark);
  p.drawRect(0, 0, 10, 10);
  p.setPen(on ? kShadow : Qt::white);
  p.drawLine(1, 1, 9, 1);
  p.drawLine(1, 1, 1, 9);
  p.setPen(on ? Qt::white : kShadow);
  p.drawLine(9, 2, 9, 9);
  p.drawLine(2, 9, 9, 9);
  p.fillRect(3, 3, 5, 5, on ? QColor(0, 255, 0) : QColor(0, 128, 0));
  p.setPen(kDark);
  p.setBrush(Qt::NoBrush);
  p.drawRect(3, 3, 4, 4);
  return SixteenColour(image);
}

// A hand pointing up, its fingertip at the hot spot (8, 1); pressing, the
// finger bends down onto the key and three short strokes mark the press.
// Black outline on white, the rest transparent: a two-colour cursor.
QImage HandCursor(bool pressing) {
  QImage image = Canvas(32, 32, Qt::transparent);
  QPainter p(&image);
  const int tip = pressing ? 5 : 1;
  QPainterPath hand;
  hand.moveTo(6, tip + 2);
  hand.quadTo(6, tip, 8, tip);
  hand.quadTo(10, tip, 10, tip + 2);
  hand.lineTo(10, 12);  // the index finger
  hand.lineTo(13, 12);
  hand.quadTo(14, 11, 15, 12);
  hand.lineTo(16, 13);
  hand.quadTo(17, 12, 18, 13);
  hand.lineTo(19, 14);
  hand.quadTo(20, 13, 21, 14);
  hand.lineTo(22, 15);
  hand.lineTo(22, 22);
  hand.quadTo(21, 27, 18, 29);
  hand.lineTo(10, 29);
  hand.quadTo(8, 27, 5, 22);
  hand.lineTo(1, 16);
  hand.quadTo(1, 14, 3, 14);
  hand.lineTo(6, 17);
  hand.closeSubpath();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(hand);
  p.drawLine(13, 12, 13, 18);
  p.drawLine(16, 13, 16, 18);
  p.drawLine(19, 14, 19, 18);
  if (pressing) {
    p.drawLine(3, 1, 5, 3);
    p.drawLine(8, 0, 8, 2);
    p.drawLine(13, 1, 11, 3);
  }
  p.end();
  // Two colours and transparency only, as a monochrome cursor has.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) < 128) image.setPixel(x, y, qRgba(0, 0, 0, 0));
      else image.setPixel(x, y, qGray(c) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  image.setText("HotSpotX", "8");
  image.setText("HotSpotY", "1");
  return image;
}

// The keyboard window's icon: an octave of keys with a green lamp.
QImage KeyboardIcon() {
  QImage image = Canvas(32, 32, Qt::transparent);
  QPainter p(&image);
  p.fillRect(0, 4, 32, 26, kFace);
  p.setPen(kDark);
  p.drawRect(0, 4, 31, 25);
  for (int i = 0; i < 7; ++i) {
    p.fillRect(2 + 4 * i, 10, 4, 18, Qt::white);
    p.drawRect(2 + 4 * i, 10, 4, 18);
  }
  for (int i : {1, 2, 4, 5, 6}) p.fillRect(2 + 4 * i - 1, 10, 3, 11, kDark);
  p.fillRect(3, 6, 3, 3, QColor(0, 255, 0));
  p.fillRect(26, 6, 4, 3, QColor(0, 0, 128));
  p.end();
  QImage indexed = image.convertToFormat(QImage::Format_Indexed8, [] {
    QVector<QRgb> colours = SixteenColours();
    colours[0] = qRgba(0, 0, 0, 0);  // the transparent colour of the icon
    colours.append(qRgb(0, 0, 0));
    return colours;
  }(), Qt::ThresholdDither);
  return indexed;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vmx_image_gen <folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  struct Spec {
    const char* name;
    QSize size;
    Picture picture;
    const char* label;
    bool disabled;
  };
  const QSize big(62, 58), small(29, 29);
  const Spec specs[] = {
      {"SEND", big, SendPicture, "SEND", true},          {"RCV", big, RcvPicture, "RCV", true},
      {"STOP", big, StopPicture, "STOP", true},          {"KEYBOARD", small, KeyboardPicture, "", true},
      {"PORT", small, PortPicture, "", true},            {"HELP", small, HelpPicture, "", false},
      {"EXIT", small, ExitPicture, "", false},           {"HEXDUMP", small, HexDumpPicture, "", true},
  };
  int written = 0;
  const auto save = [&](const QImage& image, const QString& name) {
    if (!image.save(out.filePath(name + ".png"), "PNG")) {
      std::fprintf(stderr, "vmx_image_gen: cannot write %s\n", qPrintable(out.filePath(name + ".png")));
      return false;
    }
    ++written;
    return true;
  };
  for (const Spec& s : specs) {
    const QString name = s.name;
    if (!save(Button(s.size, State::Normal, s.picture, s.label), name)) return 1;
    if (!save(Button(s.size, State::Pressed, s.picture, s.label), name + "ON")) return 1;
    if (s.disabled && !save(Button(s.size, State::Disabled, s.picture, s.label), name + "HIB")) return 1;
  }
  if (!save(AppIcon(), "2")) return 1;
  const std::pair<QImage, const char*> keyboard[] = {
      {WhiteKey(false), "hakken"},          {BlackKey(false), "kokken"},
      {WhiteKey(true), "hakkenon"},         {BlackKey(true), "kokkenon"},
      {ArrowButton(false, false), "arrowl"}, {ArrowButton(false, true), "arrowl_on"},
      {ArrowButton(true, false), "arrowr"},  {ArrowButton(true, true), "arrowr_on"},
      {KeyboardPortButton(false), "port"},   {KeyboardPortButton(true), "port_on"},
      {ProgramSwitch(false), "minibtn"},     {ProgramSwitch(true), "minibtnon"},
      {HandCursor(false), "rhand"},          {HandCursor(true), "rhandon"},
      {KeyboardIcon(), "keyboard_ico"},
  };
  for (const auto& [image, name] : keyboard)
    if (!save(image, name)) return 1;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = QString("icons/hicolor/%1x%1/apps").arg(size);
    if (!out.mkpath(dir) || !save(AppIcon(size), dir + "/velmorax")) return 1;
  }
  const QString svgPath = out.filePath("icons/hicolor/scalable/apps/velmorax.svg");
  std::FILE* svg = out.mkpath("icons/hicolor/scalable/apps") ? std::fopen(qPrintable(svgPath), "w") : nullptr;
  const std::string svgText = AppIconSvg();
  if (!svg || std::fwrite(svgText.data(), 1, svgText.size(), svg) != svgText.size() || std::fclose(svg) != 0) {
    std::fprintf(stderr, "vmx_image_gen: cannot write %s\n", qPrintable(svgPath));
    return 1;
  }
  ++written;
  std::printf("vmx_image_gen: %d images in %s\n", written, qPrintable(out.absolutePath()));
  return 0;
}
