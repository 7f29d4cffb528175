/*
 * Turns the ID bytes of a System-Exclusive message into something to show: a firm's name, or a
 * bilingual row for the IDs and universal messages that belong to no firm. The data is constant
 * tables, with no state that changes, so the lookups can be called in any order. Firms are found
 * by binary search in one of two tables, chosen by the ID's length. Universal messages are found
 * by a plain scan that prefers a match on both sub-IDs to one on the first alone. Each lookup
 * answers nullptr when it has no entry.
 */
#include "dump/Makers.h"

#include <algorithm>
#include <iterator>

#include "dump/DumpCatalogue.h"

namespace vmx::dump {

namespace {

// One row of the firm tables. The name is a string literal, so a pointer to it stays valid for the
// whole run and is never freed.
struct Maker {
  std::uint32_t id;
  const char* name;
};

// One-byte IDs, in order.
constexpr Maker kOneByte[] = {
    {0x01, "Sequential Circuits"},
    {0x02, "IDP"},
    {0x03, "Voyetra / Octave-Plateau"},
    {0x04, "Moog"},
    {0x05, "Passport Designs"},
    {0x06, "Lexicon"},
    {0x07, "Kurzweil"},
    {0x08, "Fender"},
    {0x09, "Gulbransen"},
    {0x0A, "AKG Acoustics"},
    {0x0B, "Voyce Music"},
    {0x0C, "Waveframe"},
    {0x0D, "ADA Signal Processors"},
    {0x0E, "Garfield Electronics"},
    {0x0F, "Ensoniq"},
    {0x10, "Oberheim"},
    {0x11, "Apple"},
    {0x12, "Grey Matter Response"},
    {0x13, "Digidesign"},
    {0x14, "Palmtree Instruments"},
    {0x15, "JLCooper Electronics"},
    {0x16, "Lowrey"},
    {0x17, "Adams-Smith"},
    {0x18, "E-mu"},
    {0x19, "Harmony Systems"},
    {0x1A, "ART"},
    {0x1B, "Baldwin"},
    {0x1C, "Eventide"},
    {0x1D, "Inventronics"},
    {0x1F, "Clarity"},
    {0x20, "Passac"},
    {0x21, "SIEL"},
    {0x22, "Synthaxe"},
    {0x24, "Hohner"},
    {0x25, "Twister"},
    {0x26, "Solton"},
    {0x27, "Jellinghaus"},
    {0x28, "Southworth Music Systems"},
    {0x29, "PPG"},
    {0x2A, "JEN"},
    {0x2B, "Solid State Logic"},
    {0x2C, "Audio Veritrieb"},
    {0x2F, "Elka"},
    {0x30, "Dynacord"},
    {0x31, "Viscount"},
    {0x33, "Clavia"},
    {0x34, "Audio Architecture"},
    {0x35, "GeneralMusic"},
    {0x39, "Soundcraft"},
    {0x3B, "Wersi"},
    {0x3C, "AVAB"},
    {0x3D, "Digigram"},
    {0x3E, "Waldorf"},
    {0x3F, "Quasimidi"},
    {0x40, "Kawai"},
    {0x41, "Roland"},
    {0x42, "Korg"},
    {0x43, "Yamaha"},
    {0x44, "Casio"},
    {0x46, "Kamiya Studio"},
    {0x47, "Akai"},
    {0x48, "Victor (JVC)"},
    {0x4B, "Fujitsu"},
    {0x4C, "Sony"},
    {0x4E, "Teac"},
    {0x50, "Matsushita (Panasonic)"},
    {0x51, "Fostex"},
    {0x52, "Zoom"},
    {0x54, "Matsushita Communication"},
    {0x55, "Suzuki"},
    {0x56, "Fuji Sound"},
    {0x57, "Acoustic Technical Laboratory"},
};

// Three-byte IDs (00 xx yy as 0x00xxyy), in order.
constexpr Maker kThreeByte[] = {
    {0x000001, "Time/Warner Interactive"},
    {0x000007, "Digital Music Corp."},
    {0x000009, "New England Digital"},
    {0x00000E, "Alesis"},
    {0x000015, "KAT"},
    {0x000016, "Opcode"},
    {0x00001A, "Allen & Heath Brenell"},
    {0x00001B, "Peavey"},
    {0x00001C, "360 Systems"},
    {0x00001F, "Zeta Systems"},
    {0x000020, "Axxes"},
    {0x00003B, "Mark of the Unicorn"},
    {0x000041, "Microsoft"},
    {0x000066, "Mackie"},
    {0x000105, "M-Audio"},
    {0x00010C, "Line 6"},
    {0x002013, "Kenton Electronics"},
    {0x00201F, "TC Electronic"},
    {0x002029, "Focusrite / Novation"},
    {0x002032, "Behringer"},
    {0x002033, "Access Music"},
    {0x00203C, "Elektron"},
    {0x00206B, "Arturia"},
    {0x002109, "Native Instruments"},
    {0x002110, "ROLI"},
};

// The table must be sorted by rising id, or the binary search can miss entries that are there. A
// new firm therefore goes in at its place, not at the end.
const char* Find(std::span<const Maker> table, std::uint32_t id) {
  const auto it = std::lower_bound(table.begin(), table.end(), id, [](const Maker& m, std::uint32_t v) { return m.id < v; });
  // lower_bound gives the first entry not below id, which need not be id itself: 0x1E is not
  // listed and lands on 0x1F, so the ids are compared before the name is used. An id above the
  // last entry, such as 0x58 among the one-byte IDs, gives end(), which must be ruled out before
  // it is dereferenced.
  return it != table.end() && it->id == id ? it->name : nullptr;
}

struct Universal {
  BYTE universal, subId1, subId2;  // subId2 0xFF: the first sub-ID alone
  MessageRecord row;
};

// Cannot be mistaken for a real sub-ID, since data bytes in a message stay below 0x80.
constexpr BYTE kAny = 0xFF;

// Each first sub-ID that has rows for particular second sub-IDs also has a kAny row, so an
// unlisted second one still gets a name. The leading number of each row is used only once in this
// table.
constexpr Universal kUniversal[] = {
    {0x7E, 0x01, kAny, {101, 0x7000, "サンプルダンプ ヘッダ", "Sample Dump header"}},
    {0x7E, 0x02, kAny, {103, 0x7000, "サンプルダンプ データパケット", "Sample Dump data packet"}},
    {0x7E, 0x03, kAny, {105, 0x7000, "サンプルダンプ リクエスト", "Sample Dump request"}},
    {0x7E, 0x04, kAny, {107, 0x7000, "MIDIタイムコード設定", "MIDI Time Code setup"}},
    {0x7E, 0x05, kAny, {109, 0x7000, "サンプルダンプ拡張", "Sample Dump extension"}},
    {0x7E, 0x06, 0x01, {111, 0x7000, "アイデンティティ リクエスト", "identity request"}},
    {0x7E, 0x06, 0x02, {113, 0x7000, "アイデンティティ リプライ", "identity reply"}},
    {0x7E, 0x06, kAny, {115, 0x7000, "一般情報", "general information"}},
    {0x7E, 0x07, kAny, {117, 0x7000, "ファイルダンプ", "File Dump"}},
    {0x7E, 0x08, 0x00, {119, 0x7000, "MIDIチューニング バルクダンプ リクエスト", "MIDI Tuning bulk dump request"}},
    {0x7E, 0x08, 0x01, {121, 0x7000, "MIDIチューニング バルクダンプ", "MIDI Tuning bulk dump"}},
    {0x7E, 0x08, kAny, {123, 0x7000, "MIDIチューニング", "MIDI Tuning"}},
    {0x7E, 0x09, 0x01, {125, 0x7000, "GM システム オン", "General MIDI system on"}},
    {0x7E, 0x09, 0x02, {127, 0x7000, "GM システム オフ", "General MIDI system off"}},
    {0x7E, 0x09, 0x03, {129, 0x7000, "GM2 システム オン", "General MIDI 2 system on"}},
    {0x7E, 0x09, kAny, {131, 0x7000, "General MIDI", "General MIDI"}},
    {0x7E, 0x0A, kAny, {133, 0x7000, "ダウンローダブル サウンド", "Downloadable Sounds"}},
    {0x7E, 0x0B, kAny, {135, 0x7000, "ファイル参照", "File Reference"}},
    {0x7E, 0x0C, kAny, {137, 0x7000, "MIDIビジュアル コントロール", "MIDI Visual Control"}},
    {0x7E, 0x0D, kAny, {139, 0x7000, "MIDI-CI", "MIDI Capability Inquiry"}},
    {0x7E, 0x7B, kAny, {141, 0x7000, "ファイル終了", "end of file"}},
    {0x7E, 0x7C, kAny, {143, 0x7000, "待機", "wait"}},
    {0x7E, 0x7D, kAny, {145, 0x7000, "キャンセル", "cancel"}},
    {0x7E, 0x7E, kAny, {147, 0x7000, "NAK", "NAK"}},
    {0x7E, 0x7F, kAny, {149, 0x7000, "ACK", "ACK"}},
    {0x7F, 0x01, 0x01, {151, 0x7000, "MIDIタイムコード フルメッセージ", "MIDI Time Code full message"}},
    {0x7F, 0x01, 0x02, {153, 0x7000, "MIDIタイムコード ユーザービット", "MIDI Time Code user bits"}},
    {0x7F, 0x01, kAny, {155, 0x7000, "MIDIタイムコード", "MIDI Time Code"}},
    {0x7F, 0x02, kAny, {157, 0x7000, "MIDIショー コントロール", "MIDI Show Control"}},
    {0x7F, 0x03, kAny, {159, 0x7000, "記譜情報", "notation information"}},
    {0x7F, 0x04, 0x01, {161, 0x7000, "マスター ボリューム", "master volume"}},
    {0x7F, 0x04, 0x02, {163, 0x7000, "マスター バランス", "master balance"}},
    {0x7F, 0x04, 0x03, {165, 0x7000, "マスター ファインチューニング", "master fine tuning"}},
    {0x7F, 0x04, 0x04, {167, 0x7000, "マスター コースチューニング", "master coarse tuning"}},
    {0x7F, 0x04, 0x05, {169, 0x7000, "グローバル パラメーター コントロール", "global parameter control"}},
    {0x7F, 0x04, kAny, {171, 0x7000, "デバイス コントロール", "device control"}},
    {0x7F, 0x05, kAny, {173, 0x7000, "リアルタイム MTC キュー", "real-time MTC cueing"}},
    {0x7F, 0x06, kAny, {175, 0x7000, "MIDIマシン コントロール コマンド", "MIDI Machine Control command"}},
    {0x7F, 0x07, kAny, {177, 0x7000, "MIDIマシン コントロール レスポンス", "MIDI Machine Control response"}},
    {0x7F, 0x08, 0x02, {179, 0x7000, "MIDIチューニング 単音チューニング変更", "MIDI Tuning single note tuning change"}},
    {0x7F, 0x08, kAny, {181, 0x7000, "MIDIチューニング", "MIDI Tuning"}},
    {0x7F, 0x09, kAny, {183, 0x7000, "コントローラー割り当て", "controller destination setting"}},
    {0x7F, 0x0A, kAny, {185, 0x7000, "キーベース インストゥルメント コントロール", "key-based instrument control"}},
    {0x7F, 0x0B, kAny, {187, 0x7000, "スケーラブル ポリフォニー", "scalable polyphony"}},
    {0x7F, 0x0C, kAny, {189, 0x7000, "携帯電話コントロール", "mobile phone control"}},
};

}  // namespace

// The length picks the table because the value alone is ambiguous: 01 as one byte is Sequential
// Circuits, while 00 00 01 also has the value 1 but is Time/Warner Interactive. 7D, 7E and 7F are
// in neither table and give nullptr here; MakerRow covers them.
const char* MakerName(MakerId id) {
  if (id.bytes == 1) return Find(kOneByte, id.value);
  if (id.bytes == 3) return Find(kThreeByte, id.value);
  return nullptr;
}

const MessageRecord* MakerRow(MakerId id) {
  // A three-byte ID 00 00 7E has the value 0x7E too, and without this test would pass for a
  // universal message.
  if (id.bytes != 1) return nullptr;
  switch (id.value) {
    case kNonCommercial: return &dump_msg::kMakerNonCommercial;
    case kUniversalNonRealTime: return &dump_msg::kMakerUniversalNonRealTime;
    case kUniversalRealTime: return &dump_msg::kMakerUniversalRealTime;
    default: return nullptr;
  }
}

// With 7E 06 02 this gives the identity reply; with 7E 06 03, or 7E 06 and no second sub-ID,
// general information; with 7E 0E, nullptr.
const MessageRecord* UniversalRow(BYTE universal, BYTE subId1, BYTE subId2, bool hasSubId2) {
  const MessageRecord* general = nullptr;
  // Taken by reference so that the returned address points into the static table; the row of a
  // loop copy would be gone on return.
  for (const Universal& u : kUniversal) {
    if (u.universal != universal || u.subId1 != subId1) continue;
    // Only remembered, not returned, as a closer match may still follow; the result thus does not
    // depend on whether the kAny row stands before or after the particular ones.
    if (u.subId2 == kAny) general = &u.row;
    else if (hasSubId2 && u.subId2 == subId2) return &u.row;
  }
  return general;
}

}  // namespace vmx::dump
