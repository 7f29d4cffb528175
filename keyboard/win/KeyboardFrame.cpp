/*
 * Runs the on-screen piano window: mouse and computer keys become MIDI messages, and the picture
 * follows. Handlers change m_keys, send through m_pMidi when there is one, and repaint just the
 * affected parts at once, while OnPaint rebuilds the whole window from the same state. A mouse
 * note is tracked by m_hit and m_sounding, computer keys by one m_held slot per offset. Each has
 * its own release path, and losing the capture, the activation or the window ends notes that would
 * otherwise hang on the instrument.
 */
#include "keyboard/win/KeyboardFrame.h"

#include <string>

using namespace vmx::keyboard;
namespace on = vmx::on;

namespace {

// Serves as both the window's background and the text background, so redrawn values blend in.
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr CRect kWindowRect{40, 50, 497, 229};
constexpr const char* kCaption = "キーボード";
constexpr const char* kFourBlanks = "    ";
constexpr const char* kThreeBlanks = "   ";

std::string Decimal(int n) { return std::to_string(n); }

CPoint TopLeft(const CRect& r) { return {r.left, r.top}; }

}  // namespace

// Gives drawing outside OnPaint the same font and colours that OnPaint sets on its own DC. Without
// them a value redrawn after a click would look different from the painted one.
struct CKeyboardFrame::ClientDC : CClientDC {
  explicit ClientDC(CKeyboardFrame* frame) : CClientDC(frame) {
    SelectObject(&frame->m_font);
    SetTextColor(kBlack);
    SetBkColor(kGrey);
  }
};

bool CKeyboardFrame::OnWndMsg(vmx::Msg& m) {
  // One table serves all keyboard windows, as it holds only member pointers. The base class sees a
  // message only when the table did not handle it, so handlers that need the default handling call
  // it themselves.
  static const vmx::MessageMap<CKeyboardFrame> map = {
      on::Create(&CKeyboardFrame::OnCreate),
      on::Paint(&CKeyboardFrame::OnPaint),
      on::LButtonDown(&CKeyboardFrame::OnLButtonDown),
      on::LButtonUp(&CKeyboardFrame::OnLButtonUp),
      on::VScroll(&CKeyboardFrame::OnVScroll),
      on::Activate(&CKeyboardFrame::OnActivate),
      on::RButtonDown(&CKeyboardFrame::OnRButtonDown),
      on::RButtonUp(&CKeyboardFrame::OnRButtonUp),
      on::Destroy(&CKeyboardFrame::OnDestroy),
      on::CaptureChanged(&CKeyboardFrame::OnCaptureChanged),
      on::KeyDown(&CKeyboardFrame::OnKeyDown),
      on::KeyUp(&CKeyboardFrame::OnKeyUp),
  };
  return map.Dispatch(*this, m) || CFrameWnd::OnWndMsg(m);
}

const char* CKeyboardFrame::WindowClass() {
  // Registered once: the class and its brush serve every keyboard window.
  static const char* const name = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNWINDOW,
                                                      AfxLoadCursor("rhand"), kGrey, AfxLoadIcon("keyboard_ico"));
  return name;
}

BOOL CKeyboardFrame::Create(CWnd* owner) {
  return CFrameWnd::Create(WindowClass(), kCaption, kWindowStyle, kWindowRect, owner);
}

// Returning -1 makes the creation of the window fail. The base class goes first, as the child bars
// need a working parent.
int CKeyboardFrame::OnCreate(CREATESTRUCT* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  const std::pair<CBitmap*, const char*> images[] = {
      {&m_bmWhite, "hakken"},   {&m_bmBlack, "kokken"},     {&m_bmWhiteOn, "hakkenon"}, {&m_bmBlackOn, "kokkenon"},
      {&m_bmLeft, "arrowl"},    {&m_bmLeftOn, "arrowl_on"}, {&m_bmRight, "arrowr"},     {&m_bmRightOn, "arrowr_on"},
      {&m_bmPort, "port"},      {&m_bmPortOn, "port_on"},   {&m_bmSwitch, "minibtn"},   {&m_bmSwitchOn, "minibtnon"},
  };
  for (const auto& [bitmap, name] : images)
    if (!bitmap->LoadBitmap(name)) return -1;  // a window without its images is no keyboard

  // Both bars have control id 0, so OnVScroll tells them apart by the bar pointer and not by id.
  // Each is created hidden and shown once its range and value are set.
  if (!m_velocityBar.Create(SBS_VERT | WS_CHILD, layout::kVelocityBar, this, 0)) return -1;
  m_velocityBar.SetRange(kSliderMin, kSliderMax, FALSE);
  m_velocityBar.SetPage(kSliderPage);
  // The same value KeyboardState gives each channel, so slider and state agree from the start.
  m_velocityBar.SetValue(kInitialVelocity, TRUE);
  m_velocityBar.ShowWindow(SW_SHOW);

  if (!m_programBar.Create(SBS_VERT | WS_CHILD, layout::kProgramBar, this, 0)) return -1;
  m_programBar.SetRange(kSliderMin, kSliderMax, FALSE);
  m_programBar.SetPage(kSliderPage);
  m_programBar.SetValue(0, TRUE);
  // Every channel starts with its program off, and the slider is disabled whenever that is so.
  m_programBar.EnableScrollBar(ESB_DISABLE_BOTH);
  m_programBar.ShowWindow(SW_SHOW);

  LOGFONT lf;
  lf.lfHeight = 14;
  lf.lfWeight = 400;
  lf.lfFaceName = "ＭＳ 明朝";
  // Made once here; OnPaint and ClientDC select it for each drawing.
  m_font.CreateFontIndirect(&lf);
  return 0;
}

// --- drawing -------------------------------------------------------------------

void CKeyboardFrame::DrawImage(CDC* dc, CBitmap& bitmap, int x, int y) {
  // BitBlt copies between device contexts, so the bitmap is first selected into a memory DC
  // compatible with the target. The image's own size decides the area, not the layout rectangle.
  CDC memory;
  memory.CreateCompatibleDC(dc);
  memory.SelectObject(&bitmap);
  const CSize size = bitmap.GetSize();
  dc->BitBlt(x, y, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
}

// Index 0 means all keys, so asking for the leftmost key repaints the whole row. White images also
// cover parts of the black keys, so callers draw the black keys afterwards.
void CKeyboardFrame::DrawWhiteKeys(CDC* dc, int index) {
  for (int i = 0; i < kWhiteKeys; ++i)
    if (index == 0 || index == i) DrawImage(dc, m_bmWhite, WhiteKeyRect(i).left, WhiteKeyRect(i).top);
}

// Index 0 again means all: releasing the first black key repaints all ten.
void CKeyboardFrame::DrawBlackKeys(CDC* dc, int index) {
  for (int k = 0; k < kBlackKeys; ++k)
    if (index == 0 || index == k) DrawImage(dc, m_bmBlack, BlackKeyRect(k).left, BlackKeyRect(k).top);
}

// Repaints all four, since nothing records which arrow was shown pressed.
void CKeyboardFrame::DrawArrowsReleased(CDC* dc) {
  DrawImage(dc, m_bmLeft, layout::kChannelDown.left, layout::kChannelDown.top);
  DrawImage(dc, m_bmLeft, layout::kOctaveDown.left, layout::kOctaveDown.top);
  DrawImage(dc, m_bmRight, layout::kChannelUp.left, layout::kChannelUp.top);
  DrawImage(dc, m_bmRight, layout::kOctaveUp.left, layout::kOctaveUp.top);
}

void CKeyboardFrame::DrawSwitch(CDC* dc) {
  const CPoint at = TopLeft(layout::kProgramSwitch);
  // Reads the state at the moment of the call, so a handler must change the program before drawing
  // the switch.
  DrawImage(dc, m_keys.ProgramOn() ? m_bmSwitchOn : m_bmSwitch, at.x, at.y);
}

void CKeyboardFrame::RedrawValue(CDC* dc, const CRect& rect, const char* blanks, const std::string& text) {
  constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // The blanks wipe the old text first. Centred text of another width would otherwise leave
  // remains: "5" drawn over "127" covers only the middle.
  dc->DrawText(blanks, &rect, format);
  dc->DrawText(text, &rect, format);
}

void CKeyboardFrame::DrawPressed(CDC* dc, const KeyHit& hit) {
  if (hit.kind == kWhiteKey) {
    const CRect r = WhiteKeyRect(hit.whiteIndex);
    DrawImage(dc, m_bmWhiteOn, r.left, r.top);
    DrawBlackKeys(dc, 0);  // the pressed white image covers its neighbours
  } else if (hit.kind == kBlackKey) {
    const CRect r = BlackKeyRect(hit.blackIndex);
    DrawImage(dc, m_bmBlackOn, r.left, r.top);
  }
}

void CKeyboardFrame::DrawReleased(CDC* dc, const KeyHit& hit) {
  if (hit.kind == kWhiteKey) {
    // White before black: the white image paints over the black keys beside it, which the next
    // call restores.
    DrawWhiteKeys(dc, hit.whiteIndex);
    DrawBlackKeys(dc, 0);
  } else if (hit.kind == kBlackKey) {
    DrawBlackKeys(dc, hit.blackIndex);
  }
}

void CKeyboardFrame::OnPaint() {
  // The paint DC marks the window's invalid area as painted; without it Windows would keep sending
  // WM_PAINT.
  CPaintDC dc(this);
  dc.SelectObject(&m_font);
  // Everything is painted in its released look, white keys first so that the black ones end up on
  // top.
  DrawWhiteKeys(&dc, 0);
  DrawBlackKeys(&dc, 0);
  DrawArrowsReleased(&dc);
  DrawSwitch(&dc);
  if (m_bPortButton) DrawImage(&dc, m_bmPort, layout::kPortButton.left, layout::kPortButton.top);
  dc.SetTextColor(kBlack);
  dc.SetBkColor(kGrey);
  constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  dc.DrawText("Vel", &layout::kVelocityCaption, format);
  dc.DrawText("Prg", &layout::kProgramCaption, format);
  // Taken from the slider, which equals the channel's stored velocity: OnVScroll copies slider to
  // state, and BringToChannel copies state to slider.
  dc.DrawText(Decimal(m_velocityBar.GetValue()), &layout::kVelocityValue, format);
  dc.DrawText(Decimal(m_keys.ProgramShown()), &layout::kProgramValue, format);
  dc.DrawText(Decimal(m_keys.Channel()), &layout::kChannelValue, format);
  dc.DrawText("ch", &layout::kChannelLabel, format);
  dc.DrawText(OctaveLabel(m_keys.Octave()), &layout::kOctaveLabel, format);
}

KeyHit CKeyboardFrame::HitTest(CPoint point) {
  // The hit is stored even when no key was struck. The button's release acts on this stored key,
  // not on the point where the button comes up.
  m_keys.m_hit = vmx::keyboard::HitTest(point, m_keys.LowestNote());
  return m_keys.m_hit;
}

// --- sending -------------------------------------------------------------------

void CKeyboardFrame::Send(BOOL sent) {
  // Takes the result of a message already sent and reports a failure. The argument is evaluated
  // first, so the sending happens in the caller's expression.
  if (!sent && m_pMidi) m_pMidi->m_status.Report();
}

void CKeyboardFrame::SendProgram() {
  // Call this only while the program is on; when off, Program() is -1, which is no program number.
  if (m_pMidi) Send(m_pMidi->ProgramChange(static_cast<short>(m_keys.Channel()), static_cast<short>(m_keys.Program())));
}

// --- the mouse -------------------------------------------------------------------

void CKeyboardFrame::Draw(const std::function<void(CDC*)>& draw) {
  // The DC lives only for this call, so draw must not keep the pointer.
  ClientDC dc(this);
  draw(&dc);
}

// Brings both sliders, the shown numbers and the instrument to the channel just selected. With the
// program off, the slider goes to 0 and is disabled, the number shows 0 and no program is sent;
// with program 0 on, the number shows 1.
void CKeyboardFrame::BringToChannel() {
  if (m_keys.ProgramOn()) {
    m_programBar.EnableScrollBar(ESB_ENABLE_BOTH);
    m_programBar.SetValue(m_keys.Program(), TRUE);
    SendProgram();
  } else {
    m_programBar.SetValue(0, TRUE);
    m_programBar.EnableScrollBar(ESB_DISABLE_BOTH);
  }
  m_velocityBar.SetValue(m_keys.Velocity(), TRUE);
  Draw([&](CDC* dc) {
    RedrawValue(dc, layout::kProgramValue, kFourBlanks, Decimal(m_keys.ProgramShown()));
    DrawSwitch(dc);
    RedrawValue(dc, layout::kVelocityValue, kFourBlanks, Decimal(m_keys.Velocity()));
  });
}

void CKeyboardFrame::OnLButtonDown(UINT flags, CPoint point) {
  CFrameWnd::OnLButtonDown(flags, point);
  // With the capture held, the button's release arrives here even when the mouse has left the
  // window, so the note gets its note-off.
  SetCapture();

  // Shows a pressed image at once. The arrows get their released look back in OnLButtonUp, the
  // port button right after its dialog.
  const auto pressed = [&](CBitmap& image, const CRect& at) {
    Draw([&](CDC* dc) { DrawImage(dc, image, at.left, at.top); });
  };
  bool channelArrow = false;
  if (layout::kChannelDown.PtInRect(point)) {
    pressed(m_bmLeftOn, layout::kChannelDown);
    m_keys.StepChannel(-1);
    channelArrow = true;
  }
  if (layout::kChannelUp.PtInRect(point)) {
    pressed(m_bmRightOn, layout::kChannelUp);
    m_keys.StepChannel(+1);
    channelArrow = true;
  }
  // Also at a limit: the channel's program goes out again and the sliders
  // come back to the channel's values.
  if (channelArrow) BringToChannel();

  if (layout::kOctaveDown.PtInRect(point)) {
    pressed(m_bmLeftOn, layout::kOctaveDown);
    m_keys.StepOctave(-1);
  }
  if (layout::kOctaveUp.PtInRect(point)) {
    pressed(m_bmRightOn, layout::kOctaveUp);
    m_keys.StepOctave(+1);
  }
  // Done for every click, changed or not, and after the steps so that the new channel and octave
  // are shown.
  Draw([&](CDC* dc) {
    RedrawValue(dc, layout::kChannelValue, kThreeBlanks, Decimal(m_keys.Channel()));
    RedrawValue(dc, layout::kOctaveLabel, kThreeBlanks, OctaveLabel(m_keys.Octave()));
  });

  if (m_bPortButton && layout::kPortButton.PtInRect(point)) {
    pressed(m_bmPortOn, layout::kPortButton);
    // The button keeps its pressed look until this call returns.
    if (m_runPortDialog) m_runPortDialog(m_pMidi);
    pressed(m_bmPort, layout::kPortButton);
  }

  if (layout::kProgramSwitch.PtInRect(point)) {
    const bool turnedOn = m_keys.ToggleProgram();
    // Switching off puts the slider back to 0, which is why switching on later finds it there
    // already.
    if (!turnedOn) m_programBar.SetValue(0, TRUE);
    m_programBar.EnableScrollBar(turnedOn ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    Draw([&](CDC* dc) {
      DrawSwitch(dc);
      RedrawValue(dc, layout::kProgramValue, kFourBlanks, Decimal(m_keys.ProgramShown()));
    });
    if (turnedOn) SendProgram();  // program 0, which the slider already shows
  }

  // Runs for clicks on arrows and buttons too. Such a click stores kNoKey, so the release that
  // follows sends no note-off for an earlier key.
  const KeyHit hit = HitTest(point);
  if (hit.kind == kNoKey || !m_pMidi) return;
  if (!m_pMidi->NoteOn(static_cast<short>(m_keys.Channel()), hit.note, static_cast<short>(m_keys.Velocity()))) {
    m_pMidi->m_status.Report();
    return;
  }
  // Set only after a successful note-on; OnDestroy and OnCaptureChanged rely on it to decide
  // whether a note must be ended.
  m_keys.m_sounding = true;
  SetCursor(AfxLoadCursor("rhandon"));
  Draw([&](CDC* dc) { DrawPressed(dc, hit); });
}

void CKeyboardFrame::OnLButtonUp(UINT flags, CPoint point) {
  CFrameWnd::OnLButtonUp(flags, point);
  ReleaseCapture();
  // Comes before the early return below, because a click on an arrow hits no key and still has to
  // show the arrow released.
  Draw([&](CDC* dc) { DrawArrowsReleased(dc); });
  // Also ahead of the return, so no path leaves the note marked as sounding after the button is
  // up.
  m_keys.m_sounding = false;
  const KeyHit hit = m_keys.m_hit;
  if (hit.kind == kNoKey || !m_pMidi) return;
  // Also after a failed note-on: the instrument may have heard it anyway.
  Send(m_pMidi->NoteOff(static_cast<short>(m_keys.Channel()), hit.note, 0));
  Draw([&](CDC* dc) { DrawReleased(dc, hit); });
}

void CKeyboardFrame::OnVScroll(UINT code, UINT thumbPos, CScrollBar* bar) {
  if (m_velocityBar.HandleScroll(code, thumbPos, bar)) {
    // Stored for the current channel only; the next note-on uses it, and BringToChannel restores
    // it when the channel comes back.
    m_keys.SetVelocity(m_velocityBar.GetValue());
    Draw([&](CDC* dc) { RedrawValue(dc, layout::kVelocityValue, kFourBlanks, Decimal(m_keys.Velocity())); });
  }
  if (m_programBar.HandleScroll(code, thumbPos, bar)) {
    m_programBar.EnableScrollBar(ESB_ENABLE_BOTH);
    // The slider's 0 to 127 is the program number sent, while the window shows one more: slider
    // value 9 reads as 10.
    m_keys.SetProgram(m_programBar.GetValue());
    Draw([&](CDC* dc) { RedrawValue(dc, layout::kProgramValue, kFourBlanks, Decimal(m_keys.ProgramShown())); });
    SendProgram();  // for every notification, also one that changed nothing
  }
  CFrameWnd::OnVScroll(code, thumbPos, bar);
}

// The program goes out both when the window becomes active and when it stops being so, as state is
// tested only for the key releases.
void CKeyboardFrame::OnActivate(UINT state, CWnd* other, BOOL minimised) {
  CFrameWnd::OnActivate(state, other, minimised);
  // The releases of keys held now go to the window that takes the keyboard.
  if (state == WA_INACTIVE) ReleaseComputerKeys();
  // The instrument may have been set otherwise meanwhile; a failure here is
  // not worth a box each time the window comes and goes.
  if (m_keys.ProgramOn() && m_pMidi)
    m_pMidi->ProgramChange(static_cast<short>(m_keys.Channel()), static_cast<short>(m_keys.Program()));
}

void CKeyboardFrame::OnRButtonDown(UINT flags, CPoint point) {
  CFrameWnd::OnRButtonDown(flags, point);
  // The right button counts only while the left one is held. It sends channel pressure with the
  // channel's velocity as the amount.
  if (!(flags & MK_LBUTTON) || !m_pMidi) return;
  Send(m_pMidi->ChannelPressure(static_cast<short>(m_keys.Channel()), static_cast<short>(m_keys.Velocity())));
  // Set even if the message failed, so the release still takes the pressure back to 0.
  m_keys.m_bAftertouch = true;
}

void CKeyboardFrame::OnRButtonUp(UINT flags, CPoint point) {
  CFrameWnd::OnRButtonUp(flags, point);
  // Tests the flag and not the left button, so the pressure is also taken back when the left
  // button came up first.
  if (!m_keys.m_bAftertouch || !m_pMidi) return;
  m_keys.m_bAftertouch = false;
  Send(m_pMidi->ChannelPressure(static_cast<short>(m_keys.Channel()), 0));
}

void CKeyboardFrame::OnDestroy() {
  // Nothing would ever release them on the instrument. No box: the window is going.
  const auto channel = static_cast<short>(m_keys.Channel());
  // Decided by m_sounding, because m_hit keeps its key after the release and alone would not tell
  // whether a note is on.
  if (m_pMidi && m_keys.m_sounding) m_pMidi->NoteOff(channel, m_keys.m_hit.note, 0);
  if (m_pMidi && m_keys.m_bAftertouch) m_pMidi->ChannelPressure(channel, 0);
  m_keys.m_sounding = m_keys.m_bAftertouch = false;
  // Notes from computer keys are tracked apart from the mouse note and need their own release.
  ReleaseComputerKeys();
}

void CKeyboardFrame::OnCaptureChanged() {
  // No box of our own: one is opening. The release that follows the box
  // still sends the last hit's note-off, as every release does.
  const auto channel = static_cast<short>(m_keys.Channel());
  const KeyHit hit = m_keys.m_hit;
  if (m_pMidi && m_keys.m_sounding) m_pMidi->NoteOff(channel, hit.note, 0);
  if (m_pMidi && m_keys.m_bAftertouch) m_pMidi->ChannelPressure(channel, 0);
  // Saved before the flags are cleared, since the drawing below still needs to know whether a key
  // was shown pressed.
  const bool wasSounding = m_keys.m_sounding;
  // Clearing both flags keeps OnDestroy from ending the same note or pressure again.
  m_keys.m_sounding = m_keys.m_bAftertouch = false;
  Draw([&](CDC* dc) {
    DrawArrowsReleased(dc);
    if (wasSounding) DrawReleased(dc, hit);
  });
}

// --- the computer's keyboard ---------------------------------------------------------

void CKeyboardFrame::OnKeyDown(UINT vk, UINT flags) {
  const int offset = ComputerKeyOffset(vk);
  if (offset < 0 || (flags & KF_REPEAT) || !m_pMidi) return;  // the keyboard's repeat is no new note
  auto& held = m_keys.m_held[offset];
  // The slot is still occupied, for example by another key with the same offset such as comma and
  // Q. Overwriting it would lose the note and channel that the release needs.
  if (held.note != KeyboardState::kNoNote) return;
  const KeyHit key = KeyAt(offset, m_keys.LowestNote());
  const auto channel = static_cast<short>(m_keys.Channel());
  if (!m_pMidi->NoteOn(channel, key.note, static_cast<short>(m_keys.Velocity()))) {
    m_pMidi->m_status.Report();
    return;
  }
  // Filled only after a successful note-on, with the values of this moment. Z pressed at octave 2
  // on channel 1 stores note 48 and channel 1; if octave or channel change before the release, the
  // note-off still goes to those.
  held = {key.note, channel};
  Draw([&](CDC* dc) { DrawPressed(dc, key); });
}

void CKeyboardFrame::OnKeyUp(UINT vk, UINT) {
  const int offset = ComputerKeyOffset(vk);
  if (offset < 0 || !m_pMidi) return;
  auto& held = m_keys.m_held[offset];
  if (held.note == KeyboardState::kNoNote) return;
  // Copies the values, because held refers to the slot that the next line empties.
  const auto [note, channel] = held;
  held = {};
  Send(m_pMidi->NoteOff(channel, note, 0));
  // Drawing needs only the key's kind and index, which do not depend on the lowest note, so 0 will
  // do.
  Draw([&](CDC* dc) { DrawReleased(dc, KeyAt(offset, 0)); });
}

void CKeyboardFrame::ReleaseComputerKeys() {
  // No box: the window is going, or another has the keyboard now.
  for (int offset = 0; offset < kComputerKeys; ++offset) {
    // Each slot is emptied whether or not there is a device to send to, so a key-up arriving later
    // finds nothing held and sends no second note-off.
    auto& held = m_keys.m_held[offset];
    if (held.note == KeyboardState::kNoNote) continue;
    const auto [note, channel] = held;
    held = {};
    if (m_pMidi) m_pMidi->NoteOff(channel, note, 0);
    // Drawing needs a window, while the note-off above does not, so only this step is guarded by
    // the handle.
    if (m_hWnd) Draw([&](CDC* dc) { DrawReleased(dc, KeyAt(offset, 0)); });
  }
}
