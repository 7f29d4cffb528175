// The dump request dialog as a user meets it: where bulkreq.ini is found, the
// two lists, and what OK, Enter and a double click build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "framework/win/TestSeams.h"
#include "platform/UserServices.h"
#include "request/RequestCatalogue.h"
#include "request/RequestDialogCatalogue.h"
#include "request/win/RequestDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "tests/request/support/RequestTestSupport.h"

namespace {

using vmx::win::Click;
using vmx::win::ScopedModalHook;
using vmx::win::SelectItem;
using vmx::win::TypeText;
using Event = vmx::RecordingServices::Event;
using Kind = vmx::RecordingServices::Kind;
using Strings = std::vector<std::string>;
using Bytes = std::vector<BYTE>;

constexpr const char* kSynthFile =
    "! two instruments and one without requests\n"
    "[Velmorax Virtual Synth]\n"
    "All voices;F0 7D 56 NN 11 F7;\n"
    "One voice;F0 7D 56 NN 10 PP F7;P1:0-63:voice number;\n"
    "Record only;\n"
    "[Empty box]\n"
    "[Universal]\n"
    "Identity request;F0 7E 7F 06 01 F7;\n"
    "Broken;F0 PP F7;\n"
    "Reversed;F0 PP F7;P1:10-5:BANK;\n";

// The same shape in code page 932: Japanese names, some of whose bytes read as
// ASCII letters.
constexpr const char* kJapaneseFile =
    "[\x83\x65\x83\x58\x83\x67\x89\xB9\x8C\xB9]\n"  // テスト音源
    "\x91\x53\x83\x7B\x83\x43\x83\x58;F0 7D 56 NN 11 F7;\n"  // 全ボイス
    "[Universal]\n"
    "Identity request;F0 7E 7F 06 01 F7;\n";

// Every step of one run, as the user would take it; the dialog is d.
using Steps = std::function<void(CRequestDialog& d)>;

class RequestDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::win::EnsureApplication(vmx::res::Install);
    // Nothing of the machine's own: an empty current directory and PATH.
    if (const char* p = std::getenv("PATH")) oldPath = p;
    ::setenv("PATH", "", 1);
    char here[4096];
    oldCwd = ::getcwd(here, sizeof here) ? here : "/";
    scratch.Write("cwd/.keep", "");
    ASSERT_EQ(::chdir(scratch.Path("cwd").c_str()), 0);
    places.startDir = scratch.Path("start");
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
    ::setenv("PATH", oldPath.c_str(), 1);
  }

  // The dialog's result; what the lists showed at the start is kept.
  int Run(const Steps& steps) {
    CRequestDialog dlg(places);
    ScopedModalHook hook([&](CDialog& d) {
      if (d.GetTemplateId() != IDD_REQUEST) {
        ADD_FAILURE() << "a parameter dialog opened";
        return;
      }
      opened = true;
      devices = Texts(dlg.m_deviceList);
      kinds = Texts(dlg.m_kindList);
      steps(dlg);
    });
    const int result = dlg.DoModal();
    request.assign(dlg.GetRequest(), dlg.GetRequest() + dlg.GetRequestLength());
    return result;
  }
  static Strings Texts(const CListBox& list) {
    Strings out;
    for (int i = 0; i < list.GetCount(); ++i) {
      std::string t;
      list.GetText(i, t);
      out.push_back(t);
    }
    return out;
  }
  std::vector<Event> Shown() const {
    std::vector<Event> out;
    for (const auto& e : ui.events)
      if (e.kind == Kind::Beep || e.kind == Kind::Box) out.push_back(e);
    return out;
  }
  static std::vector<Event> Error(const char* text) {
    return {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION),
            vmx::RecordingServices::BoxEvent(text, MB_ICONEXCLAMATION)};
  }

  vmx::test::ScratchDir scratch;
  vmx::RequestFilePlaces places;
  std::string oldPath, oldCwd;
  vmx::ScopedRecordingServices ui;
  bool opened = false;
  Strings devices, kinds;
  Bytes request;
};

TEST_F(RequestDialog, ListsDevicesInFileOrderAndTheKindsOfTheChosenOne) {
  scratch.Write("start/bulkreq.ini", kSynthFile);
  EXPECT_EQ(Run([&](CRequestDialog& d) {
              EXPECT_EQ(d.GetWindowText(), "ダンプ要求送信");
              EXPECT_EQ(d.m_deviceList.GetCurSel(), 0);
              EXPECT_EQ(d.m_kindList.GetCurSel(), 0);
              EXPECT_FALSE(d.GetDlgItem(IDC_DEVICENUMBER)->IsWindowVisible());
              EXPECT_EQ(d.GetDlgItemText(IDC_DEVICENUMBER), "0");
              SelectItem(d, IDC_DEVICELIST, 2);
              EXPECT_EQ(Texts(d.m_kindList), (Strings{"Identity request", "Broken", "Reversed"}));
              EXPECT_EQ(d.m_kindList.GetCurSel(), 0);
              Click(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(devices, (Strings{"Velmorax Virtual Synth", "Empty box", "Universal"}));
  EXPECT_EQ(kinds, (Strings{"All voices", "One voice", "Record only"}));  // file order, not sorted
  EXPECT_TRUE(Shown().empty());
}

TEST_F(RequestDialog, JapaneseNamesFromACodePage932File) {
  scratch.Write("start/bulkreq.ini", kJapaneseFile);
  EXPECT_EQ(Run([&](CRequestDialog& d) { Click(d, IDOK); }), IDOK);
  EXPECT_EQ(devices, (Strings{"テスト音源", "Universal"}));
  EXPECT_EQ(kinds, (Strings{"全ボイス"}));
  EXPECT_EQ(request, (Bytes{0xF0, 0x7D, 0x56, 0x00, 0x11, 0xF7}));
}

TEST_F(RequestDialog, OkEnterAndADoubleClickBuildTheChosenRequestWithDeviceNumberZero) {
  scratch.Write("start/bulkreq.ini", kSynthFile);
  const std::function<void(CRequestDialog&)> ways[] = {
      [](CRequestDialog& d) { Click(d, IDOK); },
      [](CRequestDialog& d) { vmx::win::PressKey(d, VK_RETURN); },
      [](CRequestDialog& d) { vmx::win::DoubleClickItem(d, IDC_KINDLIST, 0); },
  };
  for (const auto& way : ways) {
    EXPECT_EQ(Run([&](CRequestDialog& d) {
                TypeText(d, IDC_DEVICENUMBER, "16");  // never taken over
                way(d);
              }),
              IDOK);
    EXPECT_EQ(request, (Bytes{0xF0, 0x7D, 0x56, 0x00, 0x11, 0xF7}));
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(RequestDialog, AParameterIsAskedForAndItsCancelKeepsBothListsAndSelections) {
  scratch.Write("start/bulkreq.ini", kSynthFile);
  int asked = 0;
  CRequestDialog dlg(places);
  ScopedModalHook hook([&](CDialog& d) {
    if (d.GetTemplateId() == IDD_PARAM) {
      EXPECT_EQ(d.GetDlgItemText(IDC_STATIC), "VOICE NUMBER");
      // The first time cancelled, the second answered.
      if (++asked == 2) {
        TypeText(d, IDC_PARAMVALUE, "37");
        Click(d, IDOK);
      }
      return;
    }
    SelectItem(d, IDC_KINDLIST, 1);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(Texts(dlg.m_deviceList).size(), 3u);
    EXPECT_EQ(Texts(dlg.m_kindList).size(), 3u);
    EXPECT_EQ(dlg.m_deviceList.GetCurSel(), 0);
    EXPECT_EQ(dlg.m_kindList.GetCurSel(), 1);
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Bytes(dlg.GetRequest(), dlg.GetRequest() + dlg.GetRequestLength()),
            (Bytes{0xF0, 0x7D, 0x56, 0x00, 0x10, 37, 0xF7}));
  EXPECT_TRUE(Shown().empty());  // a cancel is no failure
}

TEST_F(RequestDialog, AKindWithoutMessageEndsWithOkAndNothingToSend) {
  scratch.Write("start/bulkreq.ini", kSynthFile);
  EXPECT_EQ(Run([&](CRequestDialog& d) { vmx::win::DoubleClickItem(d, IDC_KINDLIST, 2); }), IDOK);
  EXPECT_TRUE(request.empty());
}

TEST_F(RequestDialog, ADeviceWithoutDefinitionsShowsMessage2EachTimeAndOkAsksForAKind) {
  scratch.Write("start/bulkreq.ini", std::string("[Empty box]\n") + kSynthFile);
  const auto noDefinition = Error(request_msg::kNoDefinition.textJp);
  std::vector<Event> atOpen;
  EXPECT_EQ(Run([&](CRequestDialog& d) {
              atOpen = Shown();
              ui.Clear();
              SelectItem(d, IDC_DEVICELIST, 1);
              EXPECT_TRUE(Shown().empty());
              SelectItem(d, IDC_DEVICELIST, 0);
              EXPECT_EQ(Shown(), noDefinition);
              EXPECT_EQ(d.m_kindList.GetCount(), 0);
              ui.Clear();
              Click(d, IDOK);
              std::vector<Event> selectKind{vmx::RecordingServices::BeepEvent(MB_ICONASTERISK)};
              for (const auto& e : Error(request_dialog_msg::kSelectKind.textJp)) selectKind.push_back(e);
              EXPECT_EQ(Shown(), selectKind);
              EXPECT_FALSE(d.IsEnded());
              EXPECT_EQ(vmx::win::FocusedControlId(d), IDC_KINDLIST);
              Click(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(atOpen, noDefinition);  // the first device, chosen when the dialog opens
  EXPECT_TRUE(kinds.empty());
}

TEST_F(RequestDialog, AFaultInTheChosenDefinitionIsShownBeforeAnyParameterAndTheDialogStaysOpen) {
  scratch.Write("start/bulkreq.ini", kSynthFile);
  struct Case {
    int kind;
    const char* text;
  } cases[] = {{1, request_msg::kNoParamKey.textJp}, {2, request_msg::kBadRange.textJp}};
  for (const auto& c : cases) {
    ui.Clear();
    EXPECT_EQ(Run([&](CRequestDialog& d) {
                SelectItem(d, IDC_DEVICELIST, 2);
                SelectItem(d, IDC_KINDLIST, c.kind);
                Click(d, IDOK);
                EXPECT_FALSE(d.IsEnded());
                EXPECT_EQ(Shown(), Error(c.text));
                SelectItem(d, IDC_KINDLIST, 0);
                Click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(request, (Bytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
  }
}

TEST_F(RequestDialog, AFileWithoutDevicesLeavesBothListsEmpty) {
  scratch.Write("start/bulkreq.ini", "! nothing defined yet\n");
  EXPECT_EQ(Run([&](CRequestDialog& d) {
              Click(d, IDOK);
              EXPECT_FALSE(d.IsEnded());
            }),
            IDCANCEL);
  EXPECT_TRUE(devices.empty());
  EXPECT_TRUE(kinds.empty());
  ASSERT_EQ(Shown().size(), 3u);
  EXPECT_EQ(Shown()[2].text, request_dialog_msg::kSelectKind.textJp);
}

TEST_F(RequestDialog, TheFileIsLookedForInTheCurrentDirectoryFirstThenTheOtherPlaces) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // written, each with its folder's name as its only device
    std::string device;              // the one listed
  } cases[] = {
      {"current directory first", {"cwd", "start", "config"}, "cwd"},
      {"the start directory", {"start", "config", "data"}, "start"},
      {"the user's folder", {"config", "data"}, "config"},
      {"the program's data", {"data"}, "data"},
  };
  places.configDir = scratch.Path("config");
  places.dataDir = scratch.Path("data");
  for (const auto& c : cases) {
    for (const char* folder : {"cwd", "start", "config", "data"}) std::filesystem::remove(scratch.Path(std::string(folder) + "/bulkreq.ini"));
    for (const auto& f : c.files) scratch.Write(f + "/bulkreq.ini", "[" + f + "]\nAll;F0 F7;\n");
    Run([](CRequestDialog& d) { Click(d, IDCANCEL); });
    EXPECT_EQ(devices, Strings{c.device}) << c.what;
  }
}

TEST_F(RequestDialog, NoFileAnywhereShowsMessage22AndEndsCancelled) {
  EXPECT_EQ(Run([](CRequestDialog&) { ADD_FAILURE() << "the dialog opened"; }), IDCANCEL);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Shown(), Error(request_dialog_msg::kNoRequestFile.textJp));
}

}  // namespace
