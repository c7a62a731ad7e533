/*
 * Exercises ImportCoordinator against fakes: previews and imports of chosen files, Google and
 * macOS dictionaries under a temporary home, the predecessor's data through stubbed core
 * functions, and the automatic import with its delayed notice. The fixture owns the fake clock,
 * queue, defaults, log and notice, and coordinator() wires them into a new coordinator. Tests set
 * up files and canned core replies, call the coordinator, then compare messages, the bytes of
 * userdict.txt and the recorded calls. Because defaults and replies live in the fixture and not in
 * the coordinator, building a second coordinator stands for a later start by the same user.
 */
#include "NorvantaIME/Setup/ImportCoordinator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

// Carries a "source" key that the summary has no field for, and decoding still accepts it. The
// zero for translations lets the tests see that an empty count gives no line.
constexpr const char* kFullSummary =
    R"({"found": true, "source": "x", "userWords": 3, "userWordsDuplicate": 2, "englishWords": 4, "japaneseWords": 1,
        "conversions": 7, "translations": 0, "languages": 2, "modelPrefixes": 3, "configKeys": 5})";
// Found, with every count zero except the duplicates. total() leaves duplicates out, so this reply
// means nothing to take over even though 6 words were recognised.
constexpr const char* kEmptySummary =
    R"({"found": true, "userWords": 0, "userWordsDuplicate": 6, "englishWords": 0, "japaneseWords": 0,
        "conversions": 0, "translations": 0, "languages": 0, "modelPrefixes": 0, "configKeys": 0})";

// Records each call before answering, so a test can inspect the notice even when shows is false
// and the coordinator has to fall back to the log.
struct RecordingNotice final : ImportNoticePresenter {
  bool shows = true;
  std::vector<std::pair<std::u16string, std::u16string>> shown;
  bool present(const std::u16string& title, const std::u16string& text, const std::function<void()>&) override {
    shown.emplace_back(title, text);
    return shows;
  }
};

class ImportCoordinatorTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // The queue runs on the fake clock, so delayed work moves only when a test calls runFor. The
  // home folder has to exist before files are placed in it.
  ImportCoordinatorTest() : queue(clock) { fs::create_directories(home()); }

  fs::path home() const { return file("home"); }

  // Each call builds a new coordinator and destroys the previous one, so a reference from an
  // earlier call must not be used afterwards. vastrelBound is read here, once, while the lambdas
  // read vastrelReply and onceReply when they are called. A test may therefore change a reply
  // under a live coordinator, but a change of vastrelBound needs another call.
  ImportCoordinator& coordinator() {
    // Has to come first: it sets lastModel_, which model_() dereferences two lines below.
    model();
    ImportCoordinator::Services services;
    services.model = &model_();
    services.defaults = &defaults;
    services.mainQueue = &queue;
    services.log = &log;
    services.home = home();
    services.temporaryRoot = file("tmp");
    fs::create_directories(file("tmp"));
    services.notice = &notice;
    services.core.reloadSettings = [this] { ++coreReloads; };
    // When false, both functions stay empty, which the coordinator has to treat as a core without
    // a result.
    if (vastrelBound) {
      services.core.importVastrel = [this](bool apply) {
        calls.push_back(apply ? "import" : "count");
        return vastrelReply;
      };
      // Hands out the reply once and leaves nullopt behind, so a second automatic import gets no
      // answer from the core, as after a completed once-only import.
      services.core.importVastrelOnce = [this] { return std::exchange(onceReply, std::nullopt); };
    }
    coordinator_ = std::make_unique<ImportCoordinator>(std::move(services));
    return *coordinator_;
  }
  SettingsModel& model_() { return *lastModel_; }
  SettingsModel& model() {
    lastModel_ = &SettingsBench::model();
    return *lastModel_;
  }

  void writeHomeFile(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((home() / relative).parent_path());
    testing::writeFile(home() / relative, bytes);
  }
  fs::path writeImportFile(const std::string& bytes) {
    write("chosen/words.txt", bytes);
    return file("chosen/words.txt");
  }

  // Must stay declared before queue, which is constructed from it, since members are initialised
  // in declaration order.
  platform::FakeClock clock;
  platform::MainQueue queue;
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  RecordingNotice notice;
  bool vastrelBound = true;
  std::optional<std::string> vastrelReply;
  std::optional<std::string> onceReply;
  std::vector<std::string> calls;
  int coreReloads = 0;

 private:
  // Null until model() has run; model_() has no check for that.
  SettingsModel* lastModel_ = nullptr;
  // Declared after the fakes it points to, so it is destroyed before them.
  std::unique_ptr<ImportCoordinator> coordinator_;
};

// Relative to home(). It has to match the place the coordinator searches, or the Google tests
// would get the "not found" outcome instead of the one they set up.
const fs::path kGooglePlace = "Library/Application Support/Google/JapaneseInput/user_dictionary.db";

// A Google dictionary file with these entries in one dictionary in use.
std::string googleFile(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Writes one length-delimited protobuf field: the tag byte is the number shifted left by 3 with
  // wire type 2, so field 4 gives 0x22. The length is a single byte, which is valid only up to
  // 127; longer content would need a multi-byte varint. The two entries of the automatic import
  // test take 21 bytes each, 42 together, and fit.
  auto field = [](int number, const std::string& bytes) {
    std::string out(1, static_cast<char>((number << 3) | 2));
    out += static_cast<char>(bytes.size());
    return out + bytes;
  };
  std::string dictionary;
  // Each entry is field 4 of the dictionary, with the reading in field 1 and the word in field 2.
  // The finished dictionary then becomes field 2 of the file.
  for (const auto& [reading, word] : entries) dictionary += field(4, field(1, reading) + field(2, word));
  return field(2, dictionary);
}

TEST_F(ImportCoordinatorTest, FilePreviewCountsNewDuplicateAndUnusableLinesThenImportsOnce) {
  write("userdict.txt", "\xEF\xBB\xBFすでに\t既に\n");
  // Six lines: three new words, one already in the dictionary, and two whose reading is not kana.
  // That gives 4 found, 3 new, 1 duplicate and 2 skipped. The existing entry is recognised even
  // though a byte order mark precedes it in userdict.txt.
  const fs::path path = writeImportFile("あたらしい\t新しい\nふるい\t古い\nやま\t山\nすでに\t既に\nABC\t略語\nx\ty\n");
  ImportCoordinator& c = coordinator();
  auto result = c.preview(ImportSource::file, path);
  ASSERT_TRUE(std::holds_alternative<ImportPreview>(result));
  const auto& preview = std::get<ImportPreview>(result);
  EXPECT_EQ(platform::utf16ToUtf8(preview.message),
            "ファイル (words.txt、テキスト (TSV / CSV)・UTF-8) から 4 語が見つかりました。新しい 3 語をユーザー辞書に追加します"
            " (登録済みの 1 語は飛ばします)。\n読みがかなでない 2 件 (英字の略語など) は読み込みません。");
  EXPECT_EQ(preview.newCount, 3);
  EXPECT_EQ(preview.duplicates, 1);
  EXPECT_EQ(changes, 0);  // a preview writes nothing

  EXPECT_EQ(platform::utf16ToUtf8(c.performImport(preview)),
            "3 件を追加しました (重複 1 件はスキップ)。\n次に入力欄を切り替えたときから効きます。");
  const std::string written = read("userdict.txt");
  // One search string covers both the old line and the additions, so the new words must follow it
  // directly and in the order of the imported file.
  EXPECT_NE(written.find("すでに\t既に\nあたらしい\t新しい\nふるい\t古い\nやま\t山\n"), std::string::npos) << written;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(coreReloads, 1);

  // The same file again: nothing new, nothing written, no notification.
  auto again = std::get<ImportPreview>(c.preview(ImportSource::file, path));
  EXPECT_EQ(again.newCount, 0);
  EXPECT_EQ(again.duplicates, 4);
  EXPECT_EQ(platform::utf16ToUtf8(c.performImport(again)),
            "0 件を追加しました (重複 4 件はスキップ)。\n次に入力欄を切り替えたときから効きます。");
  EXPECT_EQ(read("userdict.txt"), written);
  EXPECT_EQ(changes, 1);
}

TEST_F(ImportCoordinatorTest, WordsAddedElsewhereAfterThePreviewCountAsDuplicates) {
  const fs::path path = writeImportFile("いち\t一\nに\t二\nさん\t三\n");
  ImportCoordinator& c = coordinator();
  const auto preview = std::get<ImportPreview>(c.preview(ImportSource::file, path));
  write("userdict.txt", "さん\t三\n");
  EXPECT_EQ(platform::utf16ToUtf8(c.performImport(preview)),
            "1 件を追加しました (重複 1 件はスキップ)。\n次に入力欄を切り替えたときから効きます。");
}

TEST_F(ImportCoordinatorTest, FailuresGiveTheirMessageAndLeaveTheDictionaryAlone) {
  write("userdict.txt", "すでに\t既に\n");
  const std::string before = read("userdict.txt");
  write("chosen/bad.txt", "\x81\x20\xFF");
  // Tag 0x12 opens field 2 and announces 9 bytes, but only one follows.
  writeHomeFile(kGooglePlace, "\x12\x09\x01");  // a length past the end
  ImportCoordinator& c = coordinator();
  const std::string googleHint = "\nGoogle 日本語入力の「辞書ツール」の「管理」→「選択した辞書をエクスポート」で"
                                 "書き出したファイルを「ファイルから読み込む…」で読み込むこともできます。";
  const struct {
    ImportSource source;
    std::optional<fs::path> url;
    std::string message;
    bool offerFile;
  } cases[] = {
      {ImportSource::file, std::nullopt, "ファイルが選ばれていません。", false},
      {ImportSource::file, file("chosen/missing.txt"), "missing.txt を読めませんでした。", false},
      {ImportSource::file, file("chosen/bad.txt"),
       "文字コードを読み取れませんでした。UTF-8・UTF-16・Shift_JIS のどれかで保存したファイルを選んでください。", false},
      {ImportSource::macOS, std::nullopt, "macOS のユーザ辞書が見つかりませんでした。", true},
      {ImportSource::google, std::nullopt, "Google 日本語入力のユーザー辞書の形式を読み取れませんでした。" + googleHint, true},
  };
  // All cases share one coordinator, so a failed preview must not affect the next one. In this
  // table only the sources read from a fixed place offer choosing a file instead.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    auto result = c.preview(k.source, k.url);
    ASSERT_TRUE(std::holds_alternative<ImportFailure>(result));
    EXPECT_EQ(std::get<ImportFailure>(result), (ImportFailure{platform::utf8ToUtf16(k.message), k.offerFile}));
  }
  // With the file gone the same source changes from "unreadable format" to "not found", and the
  // export hint is still appended.
  fs::remove(home() / kGooglePlace);
  EXPECT_EQ(std::get<ImportFailure>(c.preview(ImportSource::google)).message,
            platform::utf8ToUtf16("Google 日本語入力のユーザー辞書が見つかりませんでした。" + googleHint));
  EXPECT_EQ(read("userdict.txt"), before);
  EXPECT_EQ(changes, 0);
}

TEST_F(ImportCoordinatorTest, AnUnsavableDictionaryIsReportedNotCountedAsAdded) {
  // The explicit length keeps the zero byte; built from the bare literal, the string would end
  // after two bytes.
  write("userdict.txt", std::string("\xFF\xFE\x00", 3));  // there but not UTF-8: never saved over
  const fs::path path = writeImportFile("いち\t一\n");
  ImportCoordinator& c = coordinator();
  // The preview still succeeds with the unreadable dictionary; the failure appears only when the
  // import tries to save.
  const auto preview = std::get<ImportPreview>(c.preview(ImportSource::file, path));
  const std::string message = platform::utf16ToUtf8(c.performImport(preview));
  EXPECT_TRUE(message.starts_with("ユーザー辞書に保存できませんでした: ")) << message;
  EXPECT_EQ(read("userdict.txt"), std::string("\xFF\xFE\x00", 3));
}

TEST_F(ImportCoordinatorTest, SummaryDecodingNeedsEveryKeyWithItsType) {
  EXPECT_TRUE(VastrelImportSummary::decode(std::string(kFullSummary)));
  // Besides input that is no JSON object, this covers a missing configKeys, a number where found
  // must be a boolean, and a string where a count must be a number. None of them falls back to a
  // default.
  const std::optional<std::string> refused[] = {
      std::nullopt, "", "[]", "not json",
      R"({"found": true, "userWords": 0, "userWordsDuplicate": 0, "englishWords": 0, "japaneseWords": 0,
          "conversions": 0, "translations": 0, "languages": 0, "modelPrefixes": 0})",
      R"({"found": 1, "userWords": 0, "userWordsDuplicate": 0, "englishWords": 0, "japaneseWords": 0,
          "conversions": 0, "translations": 0, "languages": 0, "modelPrefixes": 0, "configKeys": 0})",
      R"({"found": true, "userWords": "3", "userWordsDuplicate": 0, "englishWords": 0, "japaneseWords": 0,
          "conversions": 0, "translations": 0, "languages": 0, "modelPrefixes": 0, "configKeys": 0})",
  };
  for (const auto& json : refused) EXPECT_FALSE(VastrelImportSummary::decode(json)) << json.value_or("(none)");
  const auto summary = *VastrelImportSummary::decode(std::string(kFullSummary));
  // 3 + 4 + 1 + 7 + 0 + 2 + 3 + 5 = 25; the 2 duplicates are left out.
  EXPECT_EQ(summary.total(), 25);
  std::vector<std::string> lines;
  for (const auto& l : summary.lines()) lines.push_back(platform::utf16ToUtf8(l));
  // Some counts share a line: 4 English and 1 Japanese words make 5, and 2 languages and 3 model
  // prefixes make 5. Translations are zero and get no line.
  EXPECT_EQ(lines, (std::vector<std::string>{"ユーザー辞書 3 語", "英単語 / 日本語の語の一覧 5 語", "変換の学習 7 件",
                                             "英語 / 日本語の判定の学習 5 件", "設定 5 項目"}));
}

TEST_F(ImportCoordinatorTest, PredecessorPreviewAndImport) {
  const struct {
    bool bound;
    std::optional<std::string> reply;
    std::string message;
  } failures[] = {
      {false, kFullSummary, "Vastrel のデータを確かめられませんでした。"},
      {true, std::nullopt, "Vastrel のデータを確かめられませんでした。"},
      {true, R"({"found": false, "userWords": 0, "userWordsDuplicate": 0, "englishWords": 0, "japaneseWords": 0,
                 "conversions": 0, "translations": 0, "languages": 0, "modelPrefixes": 0, "configKeys": 0})",
       "Vastrel のデータ (~/Library/Application Support/Vastrel) が見つかりませんでした。"},
  };
  for (const auto& f : failures) {
    // Set before coordinator() is called, because the functions are bound while the coordinator is
    // built.
    vastrelBound = f.bound;
    vastrelReply = f.reply;
    EXPECT_EQ(std::get<ImportFailure>(coordinator().preview(ImportSource::vastrel)),
              (ImportFailure{platform::utf8ToUtf16(f.message), false}));
  }
  vastrelBound = true;
  vastrelReply = kEmptySummary;
  auto nothing = std::get<ImportPreview>(coordinator().preview(ImportSource::vastrel));
  EXPECT_EQ(platform::utf16ToUtf8(nothing.message), "引き継ぐものはありません (Vastrel の内容はすべて Norvanta に入っています)。");
  EXPECT_EQ(nothing.newCount, 0);
  EXPECT_EQ(nothing.duplicates, 6);

  vastrelReply = kFullSummary;
  ImportCoordinator& c = coordinator();
  auto preview = std::get<ImportPreview>(c.preview(ImportSource::vastrel));
  EXPECT_EQ(platform::utf16ToUtf8(preview.message),
            "Vastrel から次のものを引き継ぎます (今の Norvanta の内容は消さずに足し合わせます。Vastrel のファイルはそのまま残します):\n"
            "・ユーザー辞書 3 語\n・英単語 / 日本語の語の一覧 5 語\n・変換の学習 7 件\n・英語 / 日本語の判定の学習 5 件\n・設定 5 項目");
  EXPECT_EQ(preview.newCount, 25);
  // Drops what the previews recorded, so the check below shows that the import makes exactly one
  // core call, with apply set.
  calls.clear();
  EXPECT_EQ(platform::utf16ToUtf8(c.performImport(preview)),
            "3 件を追加しました (重複 2 件はスキップ)。\nほかに引き継いだもの: 英単語 / 日本語の語の一覧 5 語、変換の学習 7 件、"
            "英語 / 日本語の判定の学習 5 件、設定 5 項目\n次に入力欄を切り替えたときから効きます。");
  EXPECT_EQ(calls, std::vector<std::string>{"import"});
  // Takes effect on the existing coordinator because the lambda reads the field at call time. The
  // earlier preview does not help: the import reports the core's present answer.
  vastrelReply = std::nullopt;
  EXPECT_EQ(platform::utf16ToUtf8(c.performImport(preview)), "Vastrel から引き継げませんでした。");
}

TEST_F(ImportCoordinatorTest, AutomaticImportRunsOncePerUserAndSchedulesOneNotice) {
  onceReply = kFullSummary;
  write("userdict.txt", "すでに\t既に\n");
  // One entry is already in userdict.txt and one is new, hence the single word in the Google line.
  writeHomeFile(kGooglePlace, googleFile({{"すでに", "既に"}, {"あらた", "新た"}}));
  {
    ImportCoordinator& c = coordinator();
    c.runAutomaticImport();
    std::vector<std::string> lines;
    for (const auto& l : c.automaticSummary()) lines.push_back(platform::utf16ToUtf8(l));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Vastrel: ユーザー辞書 3 語、英単語 / 日本語の語の一覧 5 語、変換の学習 7 件、"
                         "英語 / 日本語の判定の学習 5 件、設定 5 項目",
                         "Google 日本語入力: ユーザー辞書に 1 語"}));
    EXPECT_TRUE(c.automaticImportAddedSomething());
    EXPECT_TRUE(defaults.boolValue(kAutoImportedOtherIMEsKey));
    EXPECT_NE(read("userdict.txt").find("あらた\t新た"), std::string::npos);

    c.showAutomaticImportNoticeIfNeeded();
    // The flag is set as soon as the notice is scheduled, before anything is displayed.
    EXPECT_TRUE(defaults.boolValue(kAutoImportNoticeShownKey));
    // Brackets the delay: nothing at 1999 ms, shown by 2001 ms.
    queue.runFor(std::chrono::milliseconds(1999));
    EXPECT_TRUE(notice.shown.empty());
    queue.runFor(std::chrono::milliseconds(2));
    ASSERT_EQ(notice.shown.size(), 1u);
    EXPECT_EQ(notice.shown[0].first, kImportNoticeTitle);
    EXPECT_TRUE(platform::utf16ToUtf8(notice.shown[0].second).starts_with("・Vastrel: ユーザー辞書 3 語"));
    // The stored flag stops a second notice; the 3000 ms run is longer than the delay, so a
    // wrongly scheduled one would appear.
    c.showAutomaticImportNoticeIfNeeded();
    queue.runFor(std::chrono::milliseconds(3000));
    EXPECT_EQ(notice.shown.size(), 1u);
  }
  // A later start: the core answers nothing, the other input methods are not read again.
  writeHomeFile(kGooglePlace, googleFile({{"もういちど", "再び"}}));
  // Starts with an empty summary but the same defaults, where the flag from the first run is still
  // set. The Google file now holds a different word, so reading it again would show up in
  // userdict.txt.
  ImportCoordinator& later = coordinator();
  later.runAutomaticImport();
  EXPECT_TRUE(later.automaticSummary().empty());
  EXPECT_FALSE(later.automaticImportAddedSomething());
  EXPECT_EQ(read("userdict.txt").find("もういちど"), std::string::npos);
}

TEST_F(ImportCoordinatorTest, AutomaticImportLinesForNothingNewAndProtectedFiles) {
  onceReply = kEmptySummary;
  write("userdict.txt", "すでに\t既に\n");
  writeHomeFile(kGooglePlace, googleFile({{"すでに", "既に"}}));
  writeHomeFile("Library/KeyboardServices/TextReplacements.db", "");
  // Root is not bound by directory permissions, so under root the refusal cannot be produced and
  // its line is not expected.
  const bool refuses = geteuid() != 0;
  // Without search permission on the folder, even looking up the file inside is refused, which is
  // distinct from the file being absent.
  if (refuses) fs::permissions(home() / "Library/KeyboardServices", fs::perms::none);
  ImportCoordinator& c = coordinator();
  c.runAutomaticImport();
  // Restored straight after the import, since a locked folder cannot be listed or emptied.
  fs::permissions(home() / "Library/KeyboardServices", fs::perms::owner_all);
  std::vector<std::string> lines;
  for (const auto& l : c.automaticSummary()) lines.push_back(platform::utf16ToUtf8(l));
  std::vector<std::string> expected = {"Vastrel: 引き継ぐものはありませんでした"};
  // Inserted between the other two because the summary keeps a fixed order: Vastrel, macOS,
  // Google.
  if (refuses) expected.push_back("macOS のユーザ辞書: macOS の保護で読めませんでした (設定の「ユーザー辞書」から書き出したファイルを読み込めます)");
  expected.push_back("Google 日本語入力: すべて登録済みでした");
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(c.automaticImportAddedSomething());
  // The summary has lines, but nothing was added, so no notice is scheduled and the shown flag
  // stays unset for a later start.
  c.showAutomaticImportNoticeIfNeeded();
  queue.runFor(std::chrono::milliseconds(5000));
  EXPECT_TRUE(notice.shown.empty());
  EXPECT_FALSE(defaults.boolValue(kAutoImportNoticeShownKey));
}

TEST_F(ImportCoordinatorTest, NoticeWithoutADisplayIsLogged) {
  notice.shows = false;
  // Called directly, the notice is presented at once, without the delay or the stored flag. The
  // presenter is still tried first, and its false return sends the text to the log, where the
  // lines are joined with "、" instead of being bulleted.
  coordinator().showImportNotice({u"Vastrel: ユーザー辞書 3 語", u"Google 日本語入力: ユーザー辞書に 1 語"});
  ASSERT_EQ(notice.shown.size(), 1u);
  EXPECT_EQ(platform::utf16ToUtf8(notice.shown[0].second).substr(0, 60).find("・Vastrel"), 0u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Norvanta: 辞書と学習データを引き継ぎました: Vastrel: ユーザー辞書 3 語、"
                                                  "Google 日本語入力: ユーザー辞書に 1 語"});
}

TEST(ImportSourceTest, RawValuesAndNames) {
  // Covers every listed source, so a new one whose raw value does not convert back fails here.
  for (ImportSource s : kAllImportSources) EXPECT_EQ(importSourceFromRawValue(rawValue(s)), s);
  EXPECT_EQ(importSourceFromRawValue("Google"), std::nullopt);
  EXPECT_EQ(displayName(ImportSource::macOS), u"macOS のユーザ辞書");
}

}  // namespace
}  // namespace norvanta
