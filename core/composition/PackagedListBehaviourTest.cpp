// What the packaged word lists make of typed lines: the detector as the product builds it,
// over the packaged lists, with the built-in word checker standing in for the host's.
#include <gtest/gtest.h>

#include <memory>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/composition/CompositionText.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/WordJudge.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Built once: loading every packaged list for each test would dominate the run.
struct World {
  std::unique_ptr<CompositionDetector> detector;
  std::shared_ptr<RomajiTypoCorrector> corrector;
};

const World& Built() {
  static const World world = [] {
    World w;
    w.detector = CompositionDetector::CreateDefault(std::nullopt);
    auto& d = *w.detector;
    d.SpellChecker = BuiltInWordChecker::SharedHandle();
    d.IsJoinedEnglishPhrase = [](std::u16string_view lower) { return EnglishPhraseSpacing::IsPhrase(lower); };
    if (DictionarySource::EmbeddedBytes("readings.txt")) {
      w.corrector = std::make_shared<RomajiTypoCorrector>(RomajiTypoCorrector::Load(d.SharedRomaji()));
      d.IsCommonJapanese = [c = w.corrector](std::u16string_view s) { return c->IsCommonJapanese(s); };
      d.IsJapaneseWord = [c = w.corrector](std::u16string_view s) { return c->IsOneWord(s); };
    }
    return w;
  }();
  return world;
}

CompositionDetector& Packaged() { return *Built().detector; }
const RomajiTypoCorrector* Corrector() { return Built().corrector.get(); }

struct Case {
  const char16_t* typed;
  const char16_t* expected;
};

void ExpectRenderings(std::initializer_list<Case> cases) {
  JudgeContext context;
  context.TechnicalTokens = true;
  // As the session binds it: a commit is turned back to kana only when that kana is a word.
  context.RomajiTypos = Built().corrector;
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(WordJudge::JudgeLine(Packaged(), c.typed, context)), ToUtf8(c.expected)) << ToUtf8(c.typed);
}

TEST(PackagedListBehaviour, LinesArePrimedAndCorrectedAsTheControllerDoes) {
  // A contraction opening a line makes an English sentence; a definitely English word
  // turns the romaji-looking words before it back into letters; "shutsu" is kana.
  ExpectRenderings({
      {u"Can't be verbose and quiet at the same time", u"Can't be verbose and quiet at the same time"},
      {u"Unable to determine your tty name", u"Unable to determine your tty name"},
      {u"Palette to use in the color selector", u"Palette to use in the color selector"},
      {u"--portability POSIX shutsuryokukeishikiwoshiyousuru", u"--portability POSIX しゅつりょくけいしきをしようする"},
  });
  JudgeContext uncorrected;
  uncorrected.CorrectPrevious = false;
  EXPECT_EQ(ToUtf8(WordJudge::JudgeLine(Packaged(), u"Palette to determine", uncorrected)), "Palette と determine");
}

TEST(PackagedListBehaviour, AnEnglishWordEndingAnEnglishSentenceWithItsStopStaysEnglish) {
  // No next word comes after the sentence's last word to show it was English; a known English
  // word there keeps its letters even when it reads as Japanese. Inside the sentence, after
  // Japanese, a word that is no English word, and a short word keep what they gave.
  ExpectRenderings({
      {u"Copy the files to the backup site.", u"Copy the files to the backup site."},
      {u"This is the home site.", u"This is the home site."},
      {u"Open the remote site in a browser", u"Open the remote site in a browser"},
      {u"watashi no site.", u"わたし の して。"},
      {u"Ubuntu wo install site.", u"Ubuntu を install して。"},
      {u"The name is kore.", u"The name is これ。"},
      {u"It is not me.", u"It is not me."},
  });
}

TEST(PackagedListBehaviour, WordsOfAnEnglishSentenceThatDoNotReadAsRomajiStayWhole) {
  // Letters that no romaji reading covers ("daemons", "uploads") are English inside an
  // English sentence, and a word's closing punctuation does not change what the word is.
  ExpectRenderings({
      {u"Restart the daemons now", u"Restart the daemons now"},
      {u"It keeps the uploads.", u"It keeps the uploads."},
      {u"Clear the cache.", u"Clear the cache."},
      {u"Run it with CMake, then test", u"Run it with CMake, then test"},
      {u"See mount(8) for more", u"See mount(8) for more"},
      {u"kore ha cache. desu", u"これ は cache. です"},
  });
}

TEST(PackagedListBehaviour, ToAfterAVerbOrAdjectiveIsEnglish) {
  // Words that take "to" keep it English from the start; the words after it ("open",
  // "read") read as romaji too, so nothing later turns "と" back.
  ExpectRenderings({
      {u"Failed to open temporary file", u"Failed to open temporary file"},
      {u"Failed to read data from child process", u"Failed to read data from child process"},
      {u"Unable to open file", u"Unable to open file"},
      {u"Used to be", u"Used to be"},
  });
  JudgeContext uncorrected;
  uncorrected.CorrectPrevious = false;
  EXPECT_EQ(ToUtf8(WordJudge::JudgeLine(Packaged(), u"Unable to determine", uncorrected)), "Unable to determine");
}

TEST(PackagedListBehaviour, FunctionWordsLeftAsKanaInALineThatEndedEnglishGoBackToLetters) {
  // "no" after a label or a sentence adverb, "to a" and a word shown as kana after "to", a
  // second "to" after the first one's verb: nothing else of the line was Japanese. Between
  // names, before a Japanese word or with Japanese on the line the particles stay.
  ExpectRenderings({
      {u"Warning: no DNS server found", u"Warning: no DNS server found"},
      {u"Meanwhile, no SMTP session is opened.", u"Meanwhile, no SMTP session is opened."},
      {u"Hostname to use.", u"Hostname to use."},
      {u"Limit to a range", u"Limit to a range"},
      {u"Pixels to padd to bottom", u"Pixels to padd to bottom"},
      {u"(orthogonal to plane, \"axis\")", u"(orthogonal to plane, \"axis\")"},
      {u"Linux no settei", u"Linux の せってい"},
      {u"UDP to TCP no port bangou", u"UDP と TCP の port ばんごう"},
      {u"dpkg to apt wo tsukau", u"dpkg と apt を つかう"},
      {u"Tanaka to Suzuki", u"Tanaka と Suzuki"},
  });
}

TEST(PackagedListBehaviour, ToAfterAVerbOfMovingOrAPurposeNounIsEnglish) {
  ExpectRenderings({
      {u"Go to Insert mode", u"Go to Insert mode"},
      {u"Script to rotate logs", u"Script to rotate logs"},
      {u"Attempt to open the file", u"Attempt to open the file"},
      {u"Switch to the next window", u"Switch to the next window"},
      {u"up to 16 bytes", u"up to 16 bytes"},
      {u"a pointer to the buffer", u"a pointer to the buffer"},
      {u"Alternatives to this are listed", u"Alternatives to this are listed"},
      {u"kore to are", u"これ と あれ"},
  });
}

TEST(PackagedListBehaviour, ShortWordsOpeningAnEnglishLineTurnEnglishAtTheNextWord) {
  // "a", "use", "no", "(in" read as romaji alone; an English word after them, also with
  // punctuation around it or hyphenated, shows the line is English, and a line opening with
  // such a word is English from its start. A particle between two terms turns English only
  // before a bare English word, a capitalised name after "to" keeps と, a short word after
  // Japanese stays before a name, and a quoted literal shows nothing.
  ExpectRenderings({
      {u"a quick test", u"a quick test"},
      {u"to make a backup first", u"to make a backup first"},
      {u"use well-known names", u"use well-known names"},
      {u"no reply, then exit", u"no reply, then exit"},
      {u"make sure (in order)", u"make sure (in order)"},
      {u"Try (do nothing) first", u"Try (do nothing) first"},
      {u"int value;", u"int value;"},
      {u"kore ha int gata desu", u"これ は int がた です"},
      {u"dev", u"dev"},
      {u"deru", u"でる"},
      {u"a usual note on standard input", u"a usual note on standard input"},
      {u"print an SQL query", u"print an SQL query"},
      {u"Stay in Vi mode", u"Stay in Vi mode"},
      {u"ii Linux desu ne", u"いい Linux です ね"},
      {u"to Windows ni iku", u"と Windows に いく"},
      {u"settei 'alpha' to 'strict' ga onaji", u"せってい 'alpha' と 'strict' が おなじ"},
      {u"kore ha test-case desu", u"これ は test-case です"},
      {u"watashi no re-scan desu", u"わたし の re-scan です"},
      {u"kore no (brief) desu", u"これ の (brief) です"},
      {u"kana wo brief, desu", u"かな を brief, です"},
      {u"Linux to Windows wo tsukau", u"Linux と Windows を つかう"},
      {u"kore to sore", u"これ と それ"},
      {u"sake wo nomu", u"さけ を のむ"},
      {u"dpkg to apt-get wo tsukaimasu", u"dpkg と apt-get を つかいます"},
      {u"tar to zip, gzip nado", u"tar と zip, gzip など"},
      {u"sfdisk no sub-command desu", u"sfdisk の sub-command です"},
      {u"kono hi Ubuntu wo tsukau", u"この ひ Ubuntu を つかう"},
  });
}

TEST(PackagedListBehaviour, AWordCutAtTheLineStartOrAnUnreadTokenTurnsEnglishInAnEnglishLine) {
  // A command opening the line read as kana up to the letters that do not read ("げんl"),
  // also before a capitalised word, is all letters once the words after it are English; so
  // is a code after English that reads as no Japanese word. Before Japanese, or after
  // Japanese, both keep what they showed.
  ExpectRenderings({
      {u"manpage shows the options", u"manpage shows the options"},
      {u"genl lists every family", u"genl lists every family"},
      {u"gunzip: bad header", u"gunzip: bad header"},
      {u"ex Start again", u"ex Start again"},
      {u"flags like di, mac or reg", u"flags like di, mac or reg"},
      {u"genl wo yomu", u"げんl を よむ"},
      {u"manpage wo yomu", u"manpage を よむ"},
      {u"ex wo tsukau", u"えx を つかう"},
      {u"Linux de di wo tsukau", u"Linux で ぢ を つかう"},
      {u"kore ha di desu", u"これ は ぢ です"},
      {u"watashiha Linux wo tsukau", u"わたしは Linux を つかう"},
  });
}

TEST(PackagedListBehaviour, CountriesNationalitiesAndCurrenciesStayWhole) {
  ExpectRenderings({
      {u"Rwandan Franc", u"Rwandan Franc"},
      {u"Zambian Kwacha", u"Zambian Kwacha"},
      {u"Qatari Riyal", u"Qatari Riyal"},
      {u"Mongolian (Cyrillic)", u"Mongolian (Cyrillic)"},
      // A name read as romaji up to its last syllable is not cut ("Soloもん").
      {u"Ferries serve the Solomon Islands", u"Ferries serve the Solomon Islands"},
      {u"Solomon no shima", u"Solomon の しま"},
      {u"soromon", u"そろもん"},
  });
}

TEST(PackagedListBehaviour, ZAndAPeriodEndingAnEnglishWordStayLetters) {
  // "z." is the ellipsis only where romaji could be typed; a file suffix or a name keeps it.
  ExpectRenderings({
      {u"Unpack the tgz.", u"Unpack the tgz."},
      {u"Written by Anna Kranz.", u"Written by Anna Kranz."},
      {u"soudesunez.", u"そうですね…"},
  });
}

TEST(PackagedListBehaviour, ListedRomajiWordsWinOverAnEnglishStart) {
  // "win" is English, and "wi" reads only in fragment mode: without the Japanese entry the
  // loanword split into "winどう".
  ExpectRenderings({
      {u"windouwomigigawanowa-kusupe-suheidousuru", u"うぃんどうをみぎがわのわーくすぺーすへいどうする"},
      {u"windoukansuu", u"うぃんどうかんすう"},
      {u"I want to win", u"I want to win"},
  });
}

TEST(PackagedListBehaviour, ListedHyphenatedNamesStayWhole) {
  // Without the entries the hyphens cut these names and their inner words read as romaji
  // ("Point-とーPoint", "gpgーprotectーとおl").
  ExpectRenderings({
      {u"Point-to-Pointpurotokoru", u"Point-to-Pointぷろとこる"},
      {u"peer-to-peernotsuushin", u"peer-to-peerのつうしん"},
      {u"D-Bus shisutemusa-bisu", u"D-Bus しすてむさーびす"},
      {u"gpg-protect-toolwokidousuru", u"gpg-protect-toolをきどうする"},
      {u"gpg-agentnisetsuzokusuru", u"gpg-agentにせつぞくする"},
      {u"mojiretsuchuuno end-of-line", u"もじれつちゅうの end-of-line"},
      {u"korewo point-to-point de", u"これを point-to-point で"},
  });
}

TEST(PackagedListBehaviour, EnglishLinesStayEnglish) {
  ExpectRenderings({
      {u"unexpected end of line or lexeme", u"unexpected end of line or lexeme"},
      {u"the era of AI", u"the era of AI"},
      {u"cannot take logarithm of zero", u"cannot take logarithm of zero"},
      {u"Create the same proxies as a radio action", u"Create the same proxies as a radio action"},
      // A colour name that reads as ちゃん; typed as Hepburn ちゃん is "chan".
      {u"Set the colour to cyan.", u"Set the colour to cyan."},
      {u"The cyan channel is dim", u"The cyan channel is dim"},
      {u"tanaka chan desu", u"たなか ちゃん です"},
  });
}

TEST(PackagedListBehaviour, EnglishWordsReadAsKanaAndConsonantsStayWhole) {
  // A known English word whose romaji reading leaves consonants unread is the English word;
  // a Japanese word with a key too many, or a word that is no English word, keeps its kana.
  ExpectRenderings({
      {u"watashi not", u"わたし not"},
      {u"kore many", u"これ many"},
      {u"kotoba match", u"ことば match"},
      {u"do not copy any files", u"do not copy any files"},
      {u"watashik", u"わたしk"},
      {u"kore nots", u"これ のts"},
      {u"nihongo desu", u"にほんご です"},
  });
}

TEST(PackagedListBehaviour, CapitalisedEnglishWordsAreNotSplit) {
  // A capitalised English word is not part romaji, part English; small letters still split
  // into a particle and an English word.
  ExpectRenderings({
      {u"Password", u"Password"},
      {u"Children", u"Children"},
      {u"Substitute the name", u"Substitute the name"},
      {u"korede push", u"これで push"},
  });
}

TEST(PackagedListBehaviour, ParticlesBetweenEnglishWordsStayJapanese) {
  // The lists must not take the particle "to" between two names as English.
  ExpectRenderings({
      {u"Linux to Windows", u"Linux と Windows"},
      {u"GitHubnipush", u"GitHubにpush"},
      // A listed command-line name before "de" and an English word.
      {u"wsldeshell", u"wslでshell"},
  });
}

TEST(PackagedListBehaviour, TermsOfManualsAndDescriptionVerbs) {
  // Terms of manuals and messages stay English where they read as romaji, and the verbs
  // that open option descriptions keep their "to".
  ExpectRenderings({
      {u"Defaults to 5 seconds.", u"Defaults to 5 seconds."},
      {u"Points to the cache file.", u"Points to the cache file."},
      {u"Set the domainname of the host.", u"Set the domainname of the host."},
      {u"Shows the colorization of the tree.", u"Shows the colorization of the tree."},
      {u"kono git gui de", u"この git gui で"},
      {u"my_errno wosanshou", u"my_errno をさんしょう"},
      {u"Proto ha", u"Proto は"},
      // A listed word whose reading is no word of the readings; Japanese words keep their kana.
      {u"kono mode ni suru", u"この mode に する"},
      {u"info wo miru", u"info を みる"},
      {u"sake wo nomu", u"さけ を のむ"},
      {u"mane wo suru", u"まね を する"},
  });
}

TEST(PackagedListBehaviour, TheMailProtocolStaysAsTyped) {
  // "imap" reads as いま and a letter: no Japanese, in an English line or before Japanese;
  // "ima" alone is the Japanese word.
  ExpectRenderings({
      {u"an imap folder", u"an imap folder"},
      {u"imap no settei", u"imap の せってい"},
      {u"ima kara iku", u"いま から いく"},
  });
}

TEST(PackagedListBehaviour, CommandsWhoseReadingLeavesLettersUnreadStayAsTyped) {
  // Unix commands that romaji reads only in part ("umount" as うもうんt, "chown" with its "w"
  // taken as laughter) are the command alone, after an option-taking command and before
  // Japanese; the romaji around them keeps its kana.
  ExpectRenderings({
      {u"umount", u"umount"},
      {u"chown", u"chown"},
      {u"sudo umount /mnt", u"sudo umount /mnt"},
      {u"chown root kore", u"chown root これ"},
      {u"uniq -c de kazoeru", u"uniq -c で かぞえる"},
      {u"ln -s wo tsukau", u"ln -s を つかう"},
      {u"nm de shiraberu", u"nm で しらべる"},
      {u"dd de kopi-suru", u"dd で こぴーする"},
      {u"cal wo hyoujisuru", u"cal を ひょうじする"},
      {u"watashiha lsof wo tsukau", u"わたしは lsof を つかう"},
      {u"fuser -v /mnt", u"fuser -v /mnt"},
      {u"ibus de nyuuryoku", u"ibus で にゅうりょく"},
      {u"kore ha nihongo", u"これ は にほんご"},
  });
}

TEST(PackagedListBehaviour, ACommandOrKeyOpeningALineBeforeJapaneseStaysAsTyped) {
  // Commands whose names read as Japanese and lone letters whose kana is no word stand for
  // themselves first on a line before a Japanese description, and a command before its
  // option anywhere; a lone particle after them, a place inside the line, a name that reads
  // as an ending, or a word that is no command keeps the kana.
  ExpectRenderings({
      {u"man hyoujisuru", u"man ひょうじする"},
      {u"su kengenwokaeru", u"su けんげんをかえる"},
      {u"man dekensakusuru", u"man でけんさくする"},
      {u"n tsuginope-ji", u"n つぎのぺーじ"},
      {u"u ichidanmodoru", u"u いちだんもどる"},
      {u"u - koushinn", u"u - こうしん"},
      {u"n - tsuginope-ji", u"n - つぎのぺーじ"},
      {u"kore u - sore", u"これ う - それ"},
      {u"su wo nomu", u"す を のむ"},
      {u"sake wo nomu", u"さけ を のむ"},
      {u"kana wo kaku", u"かな を かく"},
      {u"mata ashita", u"また あした"},
      {u"hyaku man en", u"ひゃく まん えん"},
      {u"sou nano", u"そう なの"},
      {u"su ka", u"す か"},
      {u"nano desu", u"なの です"},
      {u"hai", u"はい"},
      // an option after a command, anywhere in the line
      {u"man -k dekensaku", u"man -k でけんさく"},
      {u"kanarazu nano -w wotsukau", u"かならず nano -w をつかう"},
      {u"kore su -c ls", u"これ su -c ls"},
      {u"nano tekisuto", u"なの てきすと"},
      {u"date wojikkou", u"date をじっこう"},
      {u"vi dehenshuu", u"vi でへんしゅう"},
      {u"date desu", u"だて です"},
      {u"date dake", u"だて だけ"},
      {u"make kite", u"まけ きて"},
  });
}

TEST(PackagedListBehaviour, ACommandReadAsAWordAfterAListedPeerStaysAsTyped) {
  // A command whose name reads as Japanese, joined by a list particle to another command's
  // name, is that command too. The same words keep their kana without such a neighbour,
  // before an ending, or after a word that is no command's name.
  ExpectRenderings({
      {u"vim ka nano dehenshuu", u"vim か nano でへんしゅう"},
      {u"emacs ya nano nadonoedhita", u"emacs や nano などのえでぃた"},
      {u"gedit ya pico wotsukau", u"gedit や pico をつかう"},
      {u"vim ka nano desu", u"vim か なの です"},
      {u"kore ka nano desu", u"これ か なの です"},
      {u"sore ha hyaku man en", u"それ は ひゃく まん えん"},
      {u"sou nano", u"そう なの"},
      {u"nano tekisuto", u"なの てきすと"},
  });
}

TEST(PackagedListBehaviour, AWordAfterANumberIsWhatItCounts) {
  // After a number that stands alone, a Japanese counter spelled like an English word keeps
  // its kana and an English unit read as romaji stays as typed; the same words after a name
  // with a digit, or a counter inside an English sentence, are as before.
  ExpectRenderings({
      {u"yaku30 fun kakarimasu", u"やく30 ふん かかります"},
      {u"30 fun matsu", u"30 ふん まつ"},
      {u"3 man en", u"3 まん えん"},
      {u"kore ha 2 ban desu", u"これ は 2 ばん です"},
      {u"machijikanha5 min desu", u"まちじかんは5 min です"},
      {u"taimuautoha2 min 30 s desu", u"たいむあうとは2 min 30 s です"},
      {u"Wait 5 min", u"Wait 5 min"},
      {u"It takes 2 min 30 s.", u"It takes 2 min 30 s."},
      {u"It is 10 man hours", u"It is 10 man hours"},
      {u"x86 man", u"x86 man"},
      {u"sore ha 3 kai desu", u"それ は 3 かい です"},
      {u"minnna 3 nin", u"みんな 3 にん"},
  });
}

TEST(PackagedListBehaviour, ArgumentsAndNotationsAfterJapaneseStayAsTyped) {
  // Inside a Japanese line: a command whose name reads as Japanese before a number after a
  // space (a manual section) or after a command that runs it; a file name whose dotted part
  // is no romaji; a member, an answer prompt, an assignment. A number joined to romaji, a
  // command word after other words and sentences joined by a full stop keep the kana.
  ExpectRenderings({
      {u"shousaiha man 1 ls wosanshou", u"しょうさいは man 1 ls をさんしょう"},
      {u"kokode man 5 passwd womiru", u"ここで man 5 passwd をみる"},
      {u"kanrishaha sudo su dekirikaeru", u"かんりしゃは sudo su できりかえる"},
      {u"sudo nano dehenshuu", u"sudo nano でへんしゅう"},
      {u"a.out wojikkou", u"a.out をじっこう"},
      {u"make clean de *.o gakieru", u"make clean で *.o がきえる"},
      {u"foo.bar toiufairu", u"foo.bar というふぁいる"},
      {u"ptr->next woyobu", u"ptr->next をよぶ"},
      {u"kore ha obj->method desu", u"これ は obj->method です"},
      {u"watshi->next woyobu", u"watshi->next をよぶ"},
      {u"std::sort detsukau", u"std::sort でつかう"},
      {u"[y/N] gadeta", u"[y/N] がでた"},
      {u"kotaeha y/n desu", u"こたえは y/n です"},
      {u"LC_ALL=C dejikkou", u"LC_ALL=C でじっこう"},
      {u"dd if=/dev/zero of=disk.img dekakikomu", u"dd if=/dev/zero of=disk.img でかきこむ"},
      {u"hyaku man en", u"ひゃく まん えん"},
      {u"sore su desu", u"それ す です"},
      {u"kore.sorede", u"これ。それで"},
  });
}

TEST(PackagedListBehaviour, AParticleSpelledAsEnglishBetweenTwoTermsIsTheParticle) {
  // "demo" between acronyms joins them as でも; before or after
  // an English word they stay English.
  ExpectRenderings({
      {u"RGB demo RGBA demotsukaeru", u"RGB でも RGBA でもつかえる"},
      {u"PNG demo JPEG", u"PNG でも JPEG"},
      {u"the RGB demo", u"the RGB demo"},
      {u"RGB demo program", u"RGB demo program"},
      {u"Build the demo RGB", u"Build the demo RGB"},
      // "made" after a quantity, which the English lists call plainly English
      {u"saizuha 10MB made 20MB desu", u"さいずは 10MB まで 20MB です"},
      {u"5GB made OK", u"5GB まで OK"},
      {u"10MB made sense", u"10MB made sense"},
  });
}

TEST(PackagedListBehaviour, AParticleBetweenTwoTermsIsTheParticleOnceJapaneseFollowsTheSecond) {
  // A particle shown as English between two terms goes back to kana when a Japanese word
  // follows the second term, after Japanese or on a line opening with a name; an English
  // sentence before it, an English word after the second term or "to" in a title keep it.
  ExpectRenderings({
      {u"X display no open ni shippai shimashita", u"X display の open に しっぱい しました"},
      {u"kore ha USB memory no mount de tsukau", u"これ は USB memory の mount で つかう"},
      {u"kihontekini MIME deno charset toshimasu", u"きほんてきに MIME での charset とします"},
      {u"GC library ha https://example.org/gc kara nyuushu dekimasu",
       u"GC library は https://example.org/gc から にゅうしゅ できます"},
      {u"Qt widget no layout ga kowareta", u"Qt widget の layout が こわれた"},
      {u"there is no open file", u"there is no open file"},
      {u"There is no open file", u"There is no open file"},
      {u"a list of no items", u"a list of no items"},
      {u"I have no open window", u"I have no open window"},
      {u"X has no open display", u"X has no open display"},
      {u"Save to Disk", u"Save to Disk"},
      {u"Copy to Disk kara", u"Copy to Disk から"},
  });
}

TEST(PackagedListBehaviour, AParticleSpelledAsEnglishAfterALiteralBeforeJapaneseIsTheParticle) {
  // After an e-mail address, a URL, a path, a host name or an option, "made" and "demo" are
  // まで and でも once Japanese follows; an English word after them keeps them English.
  ExpectRenderings({
      {u"shitsumonha user@example.com made okutte kudasai", u"しつもんは user@example.com まで おくって ください"},
      {u"https://example.org/docs made akusesu shite kudasai", u"https://example.org/docs まで あくせす して ください"},
      {u"kore ha /usr/local/bin made kopi- saremasu", u"これ は /usr/local/bin まで こぴー されます"},
      {u"/etc/hosts demo onaji desu", u"/etc/hosts でも おなじ です"},
      {u"ima ha ftp.example.net made setsuzoku shimasu", u"いま は ftp.example.net まで せつぞく します"},
      {u"settei ha ~/.bashrc made yomikomimasu", u"せってい は ~/.bashrc まで よみこみます"},
      {u"--help made hyouji shimasu", u"--help まで ひょうじ します"},
      {u"kore ha lsblk(8) demo tsukaemasu", u"これ は lsblk(8) でも つかえます"},
      {u"kore ha main.c made yomimasu", u"これ は main.c まで よみます"},
      {u"Files in /usr/share made obsolete", u"Files in /usr/share made obsolete"},
      {u"Write to user@example.com made easy", u"Write to user@example.com made easy"},
      {u"It was made kudasai", u"It was made ください"},
  });
}

TEST(PackagedListBehaviour, ToBetweenCapitalisedCommonWordsIsEnglish) {
  // Menu items and titles join common words with "to"; a listed name on either side, or
  // Japanese after the pair, keeps the particle.
  ExpectRenderings({
      {u"Tabs to Spaces", u"Tabs to Spaces"},
      {u"Save to Disk", u"Save to Disk"},
      {u"Copy to Clipboard", u"Copy to Clipboard"},
      {u"Export to File now", u"Export to File now"},
      {u"menyu- no Save to Disk wo erabu", u"めにゅー の Save to Disk を えらぶ"},
      {u"Linux to Windows", u"Linux と Windows"},
      {u"Word to Excel", u"Word と Excel"},
      {u"Python to Ruby wo hikaku suru", u"Python と Ruby を ひかく する"},
      {u"kore to sore", u"これ と それ"},
  });
}

TEST(PackagedListBehaviour, ALiteralInsideAnEnglishSentenceKeepsTheSentence) {
  // An e-mail address, a path or an identifier among words of prose does not end the
  // sentence: "to" and the words after it stay English. Before Japanese the particle stays.
  ExpectRenderings({
      {u"send it to user@example.com to make", u"send it to user@example.com to make"},
      {u"copy it to max_size to see", u"copy it to max_size to see"},
      {u"it goes to /var/lib/foo_bar to be read", u"it goes to /var/lib/foo_bar to be read"},
      {u"user@example.com made kakunin", u"user@example.com まで かくにん"},
      {u"kore wo user@example.com to /var/lib/foo_bar ni okuru",
       u"これ を user@example.com と /var/lib/foo_bar に おくる"},
  });
}

TEST(PackagedListBehaviour, AWordAfterTheArticleOfAnEnglishSentenceTurnsEnglishOnAnEnglishWord) {
  // "a" may be あ, so a Japanese word after it keeps its kana until an English word shows the
  // article's noun; Japanese after it, or the line ending there, keeps the kana.
  ExpectRenderings({
      {u"It creates a mono window.", u"It creates a mono window."},
      {u"Use a mono font for the terminal.", u"Use a mono font for the terminal."},
      {u"It is a mono ga aru", u"It is a もの が ある"},
      {u"a mono ga aru", u"あ もの が ある"},
      {u"This is a kore desu", u"This is a これ です"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordWhoseLettersReadAsAJapaneseWordStaysEnglishAmidEnglish) {
  // "mono", "aka" and "automaton" read as もの, あか and あうとまとん: between English words,
  // in brackets or before a stop they are the English words; after Japanese, opening a line
  // before a name, or typed amid English with a particle after it, the noun keeps its kana.
  ExpectRenderings({
      {u"mix the left channel down to mono before saving",
       u"mix the left channel down to mono before saving"},
      {u"the recorder keeps stereo or mono.", u"the recorder keeps stereo or mono."},
      {u"send mono output to the speaker", u"send mono output to the speaker"},
      {u"Run the parser (aka \"lexer\") first.", u"Run the parser (aka \"lexer\") first."},
      {u"Blowfish aka BF cipher", u"Blowfish aka BF cipher"},
      {u"the worker (aka helper) process", u"the worker (aka helper) process"},
      {u"Common Name, aka host name", u"Common Name, aka host name"},
      {u"a finite automaton accepts the input", u"a finite automaton accepts the input"},
      {u"build the automata from the rules", u"build the automata from the rules"},
      {u"kono mono wo kau", u"この もの を かう"},
      {u"ii mono desu", u"いい もの です"},
      {u"kore ha aka desu", u"これ は あか です"},
      {u"the mono wo kau", u"the もの を かう"},
      {u"Linux mono ga ii", u"Linux もの が いい"},
      {u"stereo mono de ii", u"stereo もの で いい"},
      {u"mono Linux de tsukau", u"もの Linux で つかう"},
      {u"sore Linux ni aru", u"それ Linux に ある"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordEndingAnEnglishSentenceLineIsEnglish) {
  // No word follows the line's last word to show it was English, so the English sentence before
  // it does; particles, sentence endings and every word of a Japanese or mixed line keep kana.
  ExpectRenderings({
      {u"copy the files to the remote site", u"copy the files to the remote site"},
      {u"the files are kept on the site", u"the files are kept on the site"},
      {u"it is done at the remote site.", u"it is done at the remote site."},
      {u"It works ne", u"It works ね"},
      {u"This is good desu", u"This is good です"},
      {u"the user can shite", u"the user can して"},
      {u"sore ha dou desu ka", u"それ は どう です か"},
      {u"kore ha Linux no", u"これ は Linux の"},
      {u"Linux to Windows", u"Linux と Windows"},
      {u"GNU no", u"GNU の"},
      {u"watashi ha u", u"わたし は う"},
      {u"kore ha site", u"これ は して"},
  });
}

TEST(PackagedListBehaviour, TheLastWordOfALineOfPlainEnglishWordsKeepsItsLetters) {
  // A line of English words and literals that no sentence makes ends with a function word, with
  // "no" after a colon or a comma or with letters whose reading is no Japanese word: nothing
  // after it shows it was English, so the words before it do. A reading that is a word, a
  // particle or a sentence ending keeps its kana, and so do a long romaji run, a final "nn" and
  // every word after kana, after a name or a command, or standing alone.
  ExpectRenderings({
      {u"Meanwhile, in", u"Meanwhile, in"},
      {u"Verbose output (on)", u"Verbose output (on)"},
      {u"pass to", u"pass to"},
      {u"request forwarded to", u"request forwarded to"},
      {u"return foo", u"return foo"},
      {u"sort dedupe", u"sort dedupe"},
      {u"print whoami", u"print whoami"},
      {u"compute pi.", u"compute pi."},
      {u"show acl.", u"show acl."},
      {u"Enabled: no", u"Enabled: no"},
      {u"rarely, no", u"rarely, no"},
      {u"Linux: no", u"Linux: の"},
      {u"backup filewohozonshiteimasu", u"backup fileをほぞんしています"},
      {u"copy fairunobakkuappu", u"copy ふぁいるのばっくあっぷ"},
      {u"sort nozoubunn", u"sort のぞうぶん"},
      {u"kore wo tsukau", u"これ を つかう"},
      {u"Linux de tsukau", u"Linux で つかう"},
      {u"settei suru", u"せってい する"},
      {u"settei", u"せってい"},
      {u"Linux settei", u"Linux せってい"},
      {u"Server to IP address wo settei", u"Server と IP address を せってい"},
      {u"nano tekisuto", u"なの てきすと"},
      {u"install suru", u"install する"},
      {u"reboot shimasu", u"reboot します"},
      {u"It works ne", u"It works ね"},
      {u"GNU no", u"GNU の"},
      {u"watashi to", u"わたし と"},
  });
}

TEST(PackagedListBehaviour, AWordEndingAnEnglishSentenceWithItsStopIsATermUnlessAnEverydayWord) {
  // The full stop closes an English sentence on the word: letters whose reading is no everyday
  // Japanese word are the sentence's term. An everyday word keeps its kana, and so does the
  // word without the stop, or after Japanese.
  ExpectRenderings({
      {u"Use the variable ubase.", u"Use the variable ubase."},
      {u"The default mode is ibise.", u"The default mode is ibise."},
      {u"It sets the mode to ikabe.", u"It sets the mode to ikabe."},
      {u"The value is neko.", u"The value is ねこ。"},
      {u"Use the variable ubase", u"Use the variable うばせ"},
      {u"kore ha ubase.", u"これ は うばせ。"},
  });
}

TEST(PackagedListBehaviour, ALoneLetterOpeningALineOfEnglishWordsIsAFieldName) {
  // A table row of a manual names its field or option with a lone letter; once the line ends
  // with every later word English, the letter was typed as such. A name alone after it, the
  // article before a name, a Japanese word after it, or the letter later in a line keep kana.
  ExpectRenderings({
      {u"u Obsolete.", u"u Obsolete."},
      {u"o Output.", u"o Output."},
      {u"a union name", u"a union name"},
      {u"u Ubuntu server", u"u Ubuntu server"},
      {u"n File's numeric group ID", u"n File's numeric group ID"},
      {u"u Tanaka's san", u"う Tanaka's さん"},
      {u"u Linux", u"う Linux"},
      {u"u no baai", u"う の ばあい"},
      {u"e ha kirei", u"え は きれい"},
      {u"a, sou desu ka", u"あ、 そう です か"},
      {u"watashi ha u", u"わたし は う"},
  });
}

TEST(PackagedListBehaviour, AnArticleOrAShortWordOpeningALineBeforeANameIsEnglishOnceEnglishWordsFollow) {
  // The article, a short English word or a field's letter opening a line before a name or a
  // capitalised verb turns English once English words whose reading is no Japanese follow the
  // name, or when the line ends with an English word after it. Japanese after the name, a
  // particle, and the same words before Japanese keep their kana.
  ExpectRenderings({
      {u"a PDF file", u"a PDF file"},
      {u"a European keyboard", u"a European keyboard"},
      {u"in CSV format", u"in CSV format"},
      {u"on GNU systems", u"on GNU systems"},
      {u"an IDE drive to immediately enter the mode", u"an IDE drive to immediately enter the mode"},
      {u"an HTML page", u"an HTML page"},
      {u"n The image width in pixels", u"n The image width in pixels"},
      {u"w The window number of lines", u"w The window number of lines"},
      {u"u Unset an option or unbind a key", u"u Unset an option or unbind a key"},
      {u"a PC wo kau", u"あ PC を かう"},
      {u"a Ubuntu server ni login suru", u"あ Ubuntu server に login する"},
      {u"a Tanaka san", u"あ Tanaka さん"},
      {u"in Linux", u"いん Linux"},
      {u"an Ubuntu de", u"あん Ubuntu で"},
      {u"min na", u"みん な"},
      {u"mina san", u"みな さん"},
      {u"in ha", u"いん は"},
      {u"a, sou ka", u"あ、 そう か"},
      {u"n, sou", u"ん、 そう"},
  });
}

TEST(PackagedListBehaviour, TheLetterIBeforeALowerCaseWordsPossessiveNamesAField) {
  // "i" before a small word's possessive takes no verb, so it names a field and stays as
  // typed; before a verb it is the pronoun, and Japanese keeps its kana.
  ExpectRenderings({
      {u"i file's inode number", u"i file's inode number"},
      {u"i user's login name", u"i user's login name"},
      {u"i think the file is here", u"I think the file is here"},
      {u"i ga itai", u"い が いたい"},
  });
}

TEST(PackagedListBehaviour, AWordReadAsNoJapaneseInsideAnEnglishSentenceTurnsEnglishOnAnEnglishWord) {
  // A time stamp's name inside an English sentence reads as kana first; the English word after
  // it shows it was a term. Japanese after it, and the same letters in Japanese text, keep kana.
  ExpectRenderings({
      {u"Only update times (atime, mtime, ctime) on the file.", u"Only update times (atime, mtime, ctime) on the file."},
      {u"It sets times (atime, ga aru", u"It sets times (あちめ、 が ある"},
      {u"kono atime no settei", u"この あちめ の せってい"},
      {u"kono iso no taimusutanpu", u"この いそ の たいむすたんぷ"},
      {u"sore ha nai", u"それ は ない"},
  });
}

TEST(PackagedListBehaviour, AThreeLetterWordOfNoJapaneseListInsideAnEnglishSentenceTurnsEnglishOnAnEnglishWord) {
  // A short name of a format inside an English sentence reads as kana first; the English word
  // after it shows it was a term, also across a comma. So does one after an article, even when
  // it reads as a listed or everyday Japanese word ("mono", "kao", "oci" read as おし); Japanese
  // after it and a Japanese line keep their kana.
  ExpectRenderings({
      {u"Images in ini layout are read first", u"Images in ini layout are read first"},
      {u"It keeps two ini files.", u"It keeps two ini files."},
      {u"Pass the ini, then the name", u"Pass the ini, then the name"},
      {u"Use the ono files here", u"Use the ono files here"},
      {u"the mono files are here", u"the mono files are here"},
      {u"Use the kao files here", u"Use the kao files here"},
      {u"Use the oci files here", u"Use the oci files here"},
      {u"the mono ga aru", u"the もの が ある"},
      {u"It reads the ini ga aru", u"It reads the いに が ある"},
      {u"kono ini no settei", u"この いに の せってい"},
      {u"kore ha ini desu", u"これ は いに です"},
  });
}

TEST(PackagedListBehaviour, AWordAmidEnglishProseTurnsEnglishOnAnEnglishWordHoweverItReads) {
  // A rare word, an abbreviation or a name between English words reads as kana first, often as
  // a Japanese word ("abi" as あび) or a word and a particle ("neato"); the plainly English word
  // after it shows it was a word of the English, after an article or preposition also where the
  // line is no sentence yet, and after the article "a" opening the line, shown as あ. A particle after it, Japanese around it, a word after a particle,
  // words around a particle and a long romaji run keep their kana.
  ExpectRenderings({
      {u"the abi of the module is stable", u"the abi of the module is stable"},
      {u"Pull an oci image first.", u"Pull an oci image first."},
      {u"That is neato, says the doc.", u"That is neato, says the doc."},
      {u"An inchoate, rough idea.", u"An inchoate, rough idea."},
      {u"It relies on the legacy tun module", u"It relies on the legacy tun module"},
      {u"a firehose of events", u"a firehose of events"},
      {u"a sou desu ka", u"あ そう です か"},
      {u"a kore wo miru", u"あ これ を みる"},
      {u"the abi ha kawaranai", u"the あび は かわらない"},
      {u"sono abi ha kawaranai", u"その あび は かわらない"},
      {u"file wo hiraku", u"file を ひらく"},
      {u"kore ha test desu", u"これ は test です"},
      {u"SELECT x FROM moshikuha IN gakurubekideshita", u"SELECT x FROM もしくは IN がくるべきでした"},
      {u"Use the tool korewomiru and more", u"Use the tool これをみる and more"},
  });
}

TEST(PackagedListBehaviour, AWordSpelledAsRomajiNeverIsStaysEnglishAmongEnglishWords) {
  // Syllables romaji spells otherwise ("ti", "si", "tu", "zi", "c" before a vowel) carry English
  // endings and stems that no list holds: inside an English sentence the word is English at
  // once, opening the line or after one English word it turns English on the English word
  // after it. Japanese around it, a particle after it and a reading that is a word keep kana.
  ExpectRenderings({
      {u"We run the sanitization pass on every file", u"We run the sanitization pass on every file"},
      {u"It is a quick resize of the window", u"It is a quick resize of the window"},
      {u"The daemon keeps a timebase counter", u"The daemon keeps a timebase counter"},
      {u"Apply desaturation to the frame", u"Apply desaturation to the frame"},
      {u"gaussian blur of the image", u"gaussian blur of the image"},
      {u"Kerberos authentiation fails here", u"Kerberos authentiation fails here"},
      {u"Set the iface name", u"Set the iface name"},
      {u"kore ha sanitize desu", u"これ は さにちぜ です"},
      {u"Kerberos sanitize wo tsukau", u"Kerberos さにちぜ を つかう"},
      {u"gaussian ga aru", u"がうっしあん が ある"},
      {u"Kerberos no settei", u"Kerberos の せってい"},
  });
}

TEST(PackagedListBehaviour, AHyphenatedWordOfDictionaryWordsAfterTheOpeningArticleTurnsEnglishOnAnEnglishWord) {
  // "A" alone opens no sentence yet ("A no baai" is a label), so "use-case" reads as kana first;
  // the English word after it shows it was one English word. A long vowel's "-" stays ー.
  ExpectRenderings({
      {u"A use-case which comes up often.", u"A use-case which comes up often."},
      {u"A one-time password is sent.", u"A one-time password is sent."},
      {u"A use-case desu", u"A うせーかせ です"},
      {u"A no baai", u"A の ばあい"},
      {u"GNOME no ko-hi- wo nomu", u"GNOME の こーひー を のむ"},
  });
}

TEST(PackagedListBehaviour, AParticleBeforeAPrefixedEnglishWordIsEnglish) {
  // "re-scan" or "re-create" after "to" is as plainly English as a bare English word, so "to"
  // was English; a hyphenated name ("apt-get") or "no" before such a word may be a term of a
  // Japanese line, and the particle after Japanese stays.
  ExpectRenderings({
      {u"force to re-scan components", u"force to re-scan components"},
      {u"try to re-create it", u"try to re-create it"},
      {u"dpkg to apt-get wo tsukau", u"dpkg と apt-get を つかう"},
      {u"sfdisk no sub-command desu", u"sfdisk の sub-command です"},
      {u"kore to re-scan", u"これ と re-scan"},
  });
}

TEST(PackagedListBehaviour, AParticleAfterEnglishProseTurnsEnglishOnAWordInMarksAPossessiveOrAVerbAfterAName) {
  // After English prose, an English word before a colon or a stop, a possessive or a
  // contraction, and a verb after a name that follows the particle show it was English; after
  // a name or Japanese the particle stays, and a name after it alone decides nothing.
  ExpectRenderings({
      {u"Command to execute:", u"Command to execute:"},
      {u"Key to press:", u"Key to press:"},
      {u"Path to search.", u"Path to search."},
      {u"Default is 3, meaning no retries.", u"Default is 3, meaning no retries."},
      {u"Similarly to git's own syntax", u"Similarly to git's own syntax"},
      {u"Tries to do it's job", u"Tries to do it's job"},
      {u"Choosing no PID is allowed", u"Choosing no PID is allowed"},
      {u"vim no config.", u"vim の config."},
      {u"Command no settei.", u"Command の せってい。"},
      {u"kore to sore.", u"これ と それ。"},
      {u"Linux to Windows wo tsukau", u"Linux と Windows を つかう"},
      {u"Ubuntu no PID ha", u"Ubuntu の PID は"},
      {u"kore to Windows ha", u"これ と Windows は"},
      // At the line's end no word follows: English prose before the particle decides.
      {u"Key no", u"Key no"},
      {u"Linux no", u"Linux の"},
      {u"watashi no", u"わたし の"},
  });
}

TEST(PackagedListBehaviour, ShortLetterTermsThatRomajiCannotEndStayAsTyped) {
  // A letter's ordinal and a consonant before a final n are terms wherever they stand; a lone
  // n after Japanese and a doubled n are still ん.
  ExpectRenderings({
      {u"the n'th argument", u"the n'th argument"},
      {u"fn is always called", u"fn is always called"},
      {u"kore ha fn desu", u"これ は fn です"},
      {u"hon'ya ni iku", u"ほん’や に いく"},
      {u"watashi n", u"わたし ん"},
      {u"kann wo miru", u"かん を みる"},
  });
}

TEST(PackagedListBehaviour, BeAfterAModalIsEnglish) {
  // べ alone is no Japanese word, and no Japanese part follows a modal; "be-su" is a word.
  ExpectRenderings({
      {u"can be zero", u"can be zero"},
      {u"should be zero", u"should be zero"},
      {u"cannot be zero", u"cannot be zero"},
      {u"be-su wo tsukau", u"べーす を つかう"},
  });
}

TEST(PackagedListBehaviour, AParticleOpeningAnAsideAfterEnglishIsEnglish) {
  // A particle follows the term it marks, so "no" or "to" opening a bracket after English is the
  // English word; after Japanese the aside keeps its kana.
  ExpectRenderings({
      {u"The list is empty (no \"li\" items)", u"The list is empty (no \"li\" items)"},
      {u"Nothing found (no td cells)", u"Nothing found (no td cells)"},
      {u"Written out (to \"a.txt\" first)", u"Written out (to \"a.txt\" first)"},
      {u"kore ha (no settei)", u"これ は (の せってい)"},
      {u"kore ha (to sore)", u"これ は (と それ)"},
  });
}

TEST(PackagedListBehaviour, AWordOpeningAnAsideInsideAnEnglishSentenceReadsAsWithoutTheBracket) {
  // The bracket opens no Japanese: "(can" in an English sentence is "can", and the aside goes
  // on in English up to its number and full stop; a Japanese reading in the aside, or an aside
  // after Japanese, keeps its kana.
  ExpectRenderings({
      {u"The queue depth (can be 8).", u"The queue depth (can be 8)."},
      {u"Each timer interval (can be 0 or 1).", u"Each timer interval (can be 0 or 1)."},
      {u"The value (kore wo miru)", u"The value (これ を みる)"},
      {u"kore ha (kanji 0)", u"これ は (かんじ 0)"},
  });
}

TEST(PackagedListBehaviour, ANumberJoinedToRomajiEndsTheWordBeforeIt) {
  // A number with its unit typed right after a romaji word belongs to neither: the word
  // keeps its last vowel. A numeronym opening its own word stays one.
  ExpectRenderings({
      {u"saidai10MB madehozon", u"さいだい10MB までほぞん"},
      {u"saishou1GB", u"さいしょう1GB"},
      {u"dai2shou", u"だい2しょう"},
      {u"k8s wotsukau", u"k8s をつかう"},
      {u"i18n taiou", u"i18n たいおう"},
  });
}

TEST(PackagedListBehaviour, AMessageCodeOpensNoEnglishSentence) {
  // A code before a message ("E12:") labels it: a term and a particle after it are Japanese
  // text, a hyphen in a romaji word after it a long vowel; English after it stays English.
  ExpectRenderings({
      {u"E12: export ha kore", u"E12: export は これ"},
      {u"W7: ASCII ko-dohanni32-127 desu", u"W7: ASCII こーどはんい32-127 です"},
      {u"E492: Not an editor command", u"E492: Not an editor command"},
  });
}

TEST(PackagedListBehaviour, CapitalisedListsAndRedirectionsInsideJapanese) {
  // A list of capitalised codes and a descriptor redirection keep their ASCII signs inside a
  // Japanese line; a comma between romaji words is still the Japanese comma.
  ExpectRenderings({
      {u"mataha L,S,Ex,X,U noryakugou", u"または L,S,Ex,X,U のりゃくごう"},
      {u"ls 2>&1 de kakunin", u"ls 2>&1 で かくにん"},
      {u"watashi,kore", u"わたし、これ"},
  });
}

TEST(PackagedListBehaviour, ParticleAfterTermsInsideJapanese) {
  // One or two terms inside Japanese, a list of acronyms or options are no English
  // sentence: the particle after them is Japanese; an English sentence keeps its words.
  ExpectRenderings({
      {u"korega GNU troff no bunsho", u"これが GNU troff の ぶんしょ"},
      {u"ABCD, EFGH no settei", u"ABCD, EFGH の せってい"},
      {u"-q --quiet SSH to VNC", u"-q --quiet SSH と VNC"},
      {u"kore ha This is a pen", u"これ は This is a pen"},
  });
}

TEST(PackagedListBehaviour, ListedWordsThatReadAsRomajiNeedEnglishAround) {
  // "define" is a listed English word that reads completely as romaji: after Japanese it
  // stays kana until the user flips it (and the flip teaches it); after English it is English.
  ExpectRenderings({
      {u"korehadefine", u"これはでふぃね"},
      {u"I define it", u"I define it"},
  });
}

TEST(PackagedListBehaviour, EnglishWordsInsideRunningRomajiDoNotCutTheSentence) {
  // English words whose kana run across the words of ordinary sentences (rude in するでしょう,
  // woken in を検索, wore in を連絡) must not be taken out of a line typed as one run; the same
  // words after English stay English.
  ExpectRenderings({
      {u"teikousurudeshou", u"ていこうするでしょう"},
      {u"fairuwokensakusuru", u"ふぁいるをけんさくする"},
      {u"kotobawokesu", u"ことばをけす"},
      {u"shiryouworenrakushimasu", u"しりょうをれんらくします"},
      {u"sebonewonobasu", u"せぼねをのばす"},
      {u"ku-ponwotsukau", u"くーぽんをつかう"},
      // Nor a listed word before a particle whose tail reads on as romaji (moo, も, "tteiru").
      {u"demoomotteiru", u"でもおもっている"},
      // A name is no better: かれん begins カレンダー.
      {u"karenda-wohiraku", u"かれんだーをひらく"},
      {u"That is rude", u"That is rude"},
  });
}

TEST(PackagedListBehaviour, JoinedGreetingsKeepEveryLetter) {
  // The romaji typo fix must not take the last letter of a greeting for a stray one
  // ("seeyoulater" lost its "r").
  ASSERT_NE(Corrector(), nullptr);
  for (const char16_t* typed : {u"seeyoulater", u"seeyouagain", u"thankyouverymuch", u"goodafternoon"}) {
    CompositionText text(Packaged());
    text.TypoCorrector = Corrector();
    for (const char16_t* c = typed; *c; ++c) text.Append(*c);
    text.FixTypos();
    EXPECT_EQ(ToUtf8(text.Raw()), ToUtf8(typed));
    EXPECT_EQ(ToUtf8(text.Display(true)), ToUtf8(typed));
  }
}


TEST(PackagedListBehaviour, KanaIsNotReadBeforeEnglishLettersInOneWord) {
  // A word after English is not romaji glued to English letters: a Japanese part and an
  // ASCII token are typed with a space between them. English before a particle, a particle
  // joining two English words and words after Japanese keep their kana.
  ExpectRenderings({
      {u"the manfile is old", u"the manfile is old"},
      {u"open the infile first", u"open the infile first"},
      {u"the timefile is old", u"the timefile is old"},
      {u"we saw kanafile there", u"we saw kanafile there"},
      {u"the code of the manpage of ls", u"the code of the manpage of ls"},
      {u"the genl tool", u"the genl tool"},
      {u"Linuxwo tsukau", u"Linuxを つかう"},
      {u"filewo hiraku", u"fileを ひらく"},
      {u"GitHubnipush", u"GitHubにpush"},
      {u"sfdisk gokannno sukuriputo", u"sfdisk ごかんの すくりぷと"},
      {u"watashik", u"わたしk"},
      {u"kore nots", u"これ のts"},
      {u"sake wo nomu", u"さけ を のむ"},
  });
}

TEST(PackagedListBehaviour, DotLedWordsAfterEnglishStayLiterals) {
  // A roff request or an extension after English keeps its dot; after Japanese "." is still
  // the full stop.
  ExpectRenderings({
      {u"the insert .na here", u"the insert .na here"},
      {u"edit the .bashrc file", u"edit the .bashrc file"},
      {u"kore .na desu", u"これ 。な です"},
      {u"tsuginobunn . kore", u"つぎのぶん 。 これ"},
  });
}

TEST(PackagedListBehaviour, HyphenatedWordsOfEnglishPiecesStayWhole) {
  // Inside an English sentence, or capitalised, pieces that are English words or read as no
  // romaji are one hyphenated word; romaji with its long-vowel mark stays kana.
  ExpectRenderings({
      {u"Two-tone colours.", u"Two-tone colours."},
      {u"Two-page spread.", u"Two-page spread."},
      {u"this is a use-case here", u"this is a use-case here"},
      {u"we saw the one-time pad", u"we saw the one-time pad"},
      {u"korega fo-matto desu", u"これが ふぉーまっと です"},
      {u"sore ha ma-ku desu", u"それ は まーく です"},
  });
}

TEST(PackagedListBehaviour, AnEnglishSentenceKeepsItsFullStop) {
  // The word ending an English sentence keeps "." and its closing bracket, whatever it is;
  // after Japanese the stop is still 。.
  ExpectRenderings({
      {u"the size is fd.", u"the size is fd."},
      {u"the value is (default: 8).", u"the value is (default: 8)."},
      {u"the list (a, b, etc.).", u"the list (a, b, etc.)."},
      {u"the limit is 64.", u"the limit is 64."},
      {u"Linux de fd. desu", u"Linux で fd。 です"},
      {u"this is the end kore.", u"this is the end これ。"},
      {u"the disk is full shimashita.", u"the disk is full しました。"},
      {u"kore ha xz.", u"これ は xz。"},
  });
}

TEST(PackagedListBehaviour, RomajiThatIsNoJapaneseWordStaysEnglishInAnEnglishSentence) {
  // Inside an English sentence a short word whose reading is no Japanese word ("foo" as ふぉお,
  // "moduli" as もづぃ) stays as typed; Japanese words, a particle before or after a word,
  // inflected words, and longer runs typed as one Japanese phrase keep their kana, as does
  // anything outside a sentence.
  ExpectRenderings({
      {u"the value of foo is set", u"the value of foo is set"},
      {u"set the bitwise flag", u"set the bitwise flag"},
      {u"it keeps the moduli here", u"it keeps the moduli here"},
      {u"the byte order is endian.", u"the byte order is endian."},
      {u"this is the end kore.", u"this is the end これ。"},
      {u"the file is here nosettei", u"the file is here のせってい"},
      {u"the value of the file sareta", u"the value of the file された"},
      {u"the value of the file tokini", u"the value of the file ときに"},
      {u"the value of the file arimasen", u"the value of the file ありません"},
      {u"Network Time Protocol wosetteishimasu", u"Network Time Protocol をせっていします"},
      {u"kore ha foo desu", u"これ は ふぉお です"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordInsideAnIdentifierAfterCapitalsStaysLetters) {
  // The capital that opens an inner English word of a name is no acronym before kana; a
  // particle or romaji after an acronym still reads.
  ExpectRenderings({
      {u"the XYZAtomic call", u"the XYZAtomic call"},
      {u"the QRImage type", u"the QRImage type"},
      {u"ABInfo", u"ABInfo"},
      {u"kore ha IMEwo tsukau", u"これ は IMEを つかう"},
      {u"YouTubede miru", u"YouTubeで みる"},
      {u"APIni", u"APIに"},
      {u"GitHubnipush", u"GitHubにpush"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordIsNotCutIntoAHeadAndKanaNoJapaneseReads) {
  // "subdirectories" is no "subdirec", と and "ries", nor "whitespace" "whites" and ぱせ: a piece
  // no list knows or a kana tail that is no word ends no word of its own. Two words joined by
  // "to", a particle or a suru ending after an English word still read.
  ExpectRenderings({
      {u"subdirectories during the scan", u"subdirectories during the scan"},
      {u"it removes whitespace here", u"it removes whitespace here"},
      {u"Whitespace is ignored", u"Whitespace is ignored"},
      {u"filetodirectory", u"fileとdirectory"},
      {u"Linuxwo tsukau", u"Linuxを つかう"},
      {u"Dockerkaihatsu", u"Dockerかいはつ"},
      {u"pushshimasu", u"pushします"},
      {u"Dockeryouno settei", u"Dockerようの せってい"},
      {u"the packagenaiyou", u"the packageないよう"},
  });
}

TEST(PackagedListBehaviour, AConverterNamedByAnAbbreviationAndToStaysWhole) {
  // A head without a vowel is an abbreviation ("svg", "xls"): with "to" and a word after it the
  // whole is a program's name, at a line start, among Japanese and capitalised. Two words joined
  // by "to" still read.
  ExpectRenderings({
      {u"svgtotext reads the file", u"svgtotext reads the file"},
      {u"kore ha xlstotext desu", u"これ は xlstotext です"},
      {u"Pngtoprint reads the file", u"Pngtoprint reads the file"},
      {u"filetodirectory", u"fileとdirectory"},
  });
}

TEST(PackagedListBehaviour, AHyphenJoinedNameBeforeAStopIsJudgedAsTheNameAlone) {
  // A name that stays as typed alone ("apcode-entry") read as kana with a comma or stop after
  // it; Japanese with long-vowel marks before a comma keeps its kana and its 、.
  ExpectRenderings({
      {u"Either opnode-index, opnode-name or", u"Either opnode-index, opnode-name or"},
      {u"Either apcode-entry, or", u"Either apcode-entry, or"},
      {u"use kbuild-distupgrade, then", u"use kbuild-distupgrade, then"},
      {u"ta-fe-su, wo tsukau", u"たーふぇーす、 を つかう"},
  });
}

TEST(PackagedListBehaviour, AWInsideAWordIsNoLaughterTheTypoRepairStopsAt) {
  // The repair of a mistyped romaji word took "w" for laughter and so "ser" of "browser"
  // for a word of its own, "fixed" to "se": the "r" was lost.
  ExpectRenderings({
      {u"in a web browser.", u"in a web browser."},
      {u"browser,", u"browser,"},
      {u"the browser. ok", u"the browser. ok"},
  });
}

TEST(PackagedListBehaviour, ASignAfterAWordFixesNoRomajiIntoOtherLetters) {
  // The sign ending a word asks for a romaji repair; one that the detection still shows as
  // letters ("encoder" as "encode") mends no romaji, it only loses a letter typed.
  ExpectRenderings({
      {u"Vorbis encoder.", u"Vorbis encoder."},
      {u"the docs.", u"the docs."},
      {u"watshi.", u"わたし。"},
  });
}

TEST(PackagedListBehaviour, EnglishWordsWithAPrefixOrADaemonsDStayWholeAnywhere) {
  // A program or option name built of an English prefix and a word, or a word and a daemon's
  // "d", is one name before Japanese too; romaji words that only start like a prefix, and
  // romaji glued before English without one, keep their kana.
  ExpectRenderings({
      {u"unhold de koteiwokaijo", u"unhold で こていをかいじょ"},
      {u"autoclean wo jikkousuru", u"autoclean を じっこうする"},
      {u"kore ha reinstall desu", u"これ は reinstall です"},
      {u"teamd noseigyo", u"teamd のせいぎょ"},
      {u"kokode undelete suru", u"ここで undelete する"},
      {u"unten suru", u"うんてん する"},
      {u"ishin denshin", u"いしん でんしん"},
      {u"deshita", u"でした"},
      {u"rekishi wo manabu", u"れきし を まなぶ"},
      {u"korefile wo", u"これfile を"},
  });
}

TEST(PackagedListBehaviour, ANameGluedToLettersNoRomajiReadsStaysAsTyped) {
  // Letters that open a word and read as no romaji ("gtk", "xml", "perl") are a program's or
  // library's name, and what is glued to it is the rest of a longer name; Japanese glued to
  // such a name opens with a particle or is a word of its own, and keeps its kana.
  ExpectRenderings({
      {u"gtkko Perl for Korean", u"gtkko Perl for Korean"},
      {u"xmlba 2", u"xmlba 2"},
      {u"rgbo 0", u"rgbo 0"},
      {u"perlsubapi", u"perlsubapi"},
      {u"gtkreapi ha atarashii", u"gtkreapi は あたらしい"},
      {u"pcdnone pcdfile 0", u"pcdnone pcdfile 0"},
      {u"bcdnone bcdmode 1", u"bcdnone bcdmode 1"},
      {u"lcdnode lcdfile 1", u"lcdnode lcdfile 1"},
      {u"lcdno settei", u"lcdの せってい"},
      {u"perlno settei wo miru", u"perlの せってい を みる"},
      {u"sshsetsuzoku suru", u"sshせつぞく する"},
      {u"perltoki ni", u"perlとき に"},
      {u"gitwo tsukau", u"gitを つかう"},
      {u"htmlfairu", u"htmlふぁいる"},
      {u"cssne", u"cssね"},
      {u"perlsan", u"perlさん"},
  });
}

TEST(PackagedListBehaviour, AHyphenatedWordOpenedByAnEnglishPrefixStaysWhole) {
  // In an English sentence a prefix such as "non-" or "auto-" before a long English word or a
  // word no Japanese reads is one word; a long vowel's "-" between kana, short pieces and a
  // Japanese word after the prefix keep their kana.
  ExpectRenderings({
      {u"It runs an auto-generatification step.", u"It runs an auto-generatification step."},
      {u"They sort non-latin names first.", u"They sort non-latin names first."},
      {u"Some have multi-Threaded code.", u"Some have multi-Threaded code."},
      {u"kore ha re-zaa desu", u"これ は れーざあ です"},
      {u"sore ha mini-ka- desu", u"それ は みにーかー です"},
      {u"Use the auto-mo-do here.", u"Use the あうとーもーど here."},
      {u"He has re-kore names.", u"He has れーこれ names."},
  });
}

TEST(PackagedListBehaviour, AnOptionNegatedByAGluedNoStaysEnglishInAnEnglishSentence) {
  // "no" glued to an English word inside an English sentence is the option's negated form;
  // in a Japanese line, or before a Japanese word, it is the particle の.
  ExpectRenderings({
      {u"It is hidden when nodate is set.", u"It is hidden when nodate is set."},
      {u"It stops when nomore is given.", u"It stops when nomore is given."},
      {u"kore nodate desu", u"これ のだて です"},
      {u"Linux nosettei wo miru", u"Linux のせってい を みる"},
  });
}

TEST(PackagedListBehaviour, ALessCommonEnglishWordInsideAnEnglishSentenceStaysEnglish) {
  // Words past the common list ("marinade", "defuse", "intone") are words of an English
  // sentence, alone (even before a "to" or "a" read as a particle) or as a piece of a
  // hyphenated word ("resize-pane"). The same letters in a Japanese line, and Japanese words or
  // everyday romaji of the tier ("mono", "semi", "sate", "tannin" as たんいん), keep their kana.
  ExpectRenderings({
      {u"It adds an attenuation to the bass.", u"It adds an attenuation to the bass."},
      {u"Add the marinade to the pan.", u"Add the marinade to the pan."},
      {u"They deputize a man to run it.", u"They deputize a man to run it."},
      {u"It lets you defuse a bomb.", u"It lets you defuse a bomb."},
      {u"You can intone a song.", u"You can intone a song."},
      {u"Drag the resize-pane bar.", u"Drag the resize-pane bar."},
      {u"Send a midi-file now.", u"Send a midi-file now."},
      {u"kore ha homogenization desu", u"これ は ほもげにざちおん です"},
      {u"kore ha tannin desu", u"これ は たんいん です"},
      {u"mono wo kau", u"もの を かう"},
      {u"kore ha semi desu", u"これ は せみ です"},
      {u"sate, kore ha nani", u"さて、 これ は なに"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedWordInsideAnEnglishSentenceStaysAsTyped) {
  // Inside an English sentence a capitalised word is a name or a title word, also where its
  // letters read as a suru form ("Site" as して) or as a capital and kana ("Unitarian"), and
  // with its stop or comma. The same letters in small letters after English, and a capitalised
  // word after a term that opens no sentence, keep what they gave.
  ExpectRenderings({
      {u"Please open the Site Manager now", u"Please open the Site Manager now"},
      {u"Open the Site, then close it", u"Open the Site, then close it"},
      {u"We sang at the Unitarian church", u"We sang at the Unitarian church"},
      {u"The shop moved to Nueva Shite last year", u"The shop moved to Nueva Shite last year"},
      {u"Ubuntu wo install site shite", u"Ubuntu を install して して"},
      {u"kore ha Site desu", u"これ は Site です"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedNameIsNotCutIntoLettersAndKana) {
  // A capitalised word shown as its head in letters and kana after it is a name nobody typed
  // as romaji, opening a line or inside Japanese. A particle or Japanese glued to a known term
  // or to a romaji name keeps its kana, and so does romaji after capitals alone.
  ExpectRenderings({
      {u"Manchira Norte", u"Manchira Norte"},
      {u"Unikaria", u"Unikaria"},
      {u"kore ha Unimoran desu", u"これ は Unimoran です"},
      {u"Linuxde", u"Linuxで"},
      {u"Sakurade", u"Sakuraで"},
      {u"Ubuntunosettei", u"Ubuntuのせってい"},
      {u"JOINkaramu", u"JOINからむ"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedNameReadWithASmallVowelTypedAsLStaysAsTyped) {
  // Romaji writes a name's sounds with full kana: an "l" before a vowel in a capitalised word
  // is the name's letter, not a small ぁ or ぃ; capitalised romaji without one keeps its kana.
  ExpectRenderings({
      {u"Dana Meilani, The Example Project", u"Dana Meilani, The Example Project"},
      {u"Write to Toma Keilani.", u"Write to Toma Keilani."},
      {u"Kore ha ii", u"Kore は いい"},
      {u"Kanojo ha kiree", u"Kanojo は きれえ"},
  });
}

TEST(PackagedListBehaviour, AWordCutThroughItsDoubledConsonantStaysWhole) {
  // Kana ending in っ before an English part cuts a doubled consonant in two ("summary" as すっ
  // and "mary"); romaji with っ inside a word of its own keeps its kana.
  ExpectRenderings({
      {u"some summary here", u"some summary here"},
      {u"sono summary wo miru", u"その summary を みる"},
      {u"kaisha ha massugu", u"かいしゃ は まっすぐ"},
      {u"kore ha kitto commit suru", u"これ は きっと commit する"},
      {u"tokkyo", u"とっきょ"},
  });
}

TEST(PackagedListBehaviour, TimeoutIsAnEnglishTermAfterANegatingNoInQuotes) {
  // "timeout" is a term of its own, not "time" and "out" after English: after a quoted "no"
  // read as の it stays whole.
  ExpectRenderings({
      {u"(A zero means \"no timeout\".)", u"(A zero means \"no timeout\".)"},
      {u"timeout wo settei suru", u"timeout を せってい する"},
  });
}

TEST(PackagedListBehaviour, ListedTermsIsoAndUriNeedEnglishAroundAndKeepTheirKanaInJapanese) {
  // "iso" (an image or a standard) and "uri" are terms of English technical text; Japanese
  // words spelled the same (磯, 売り) keep their kana in Japanese lines.
  ExpectRenderings({
      {u"Write the iso image to disk.", u"Write the iso image to disk."},
      {u"It reads the uri of the page.", u"It reads the uri of the page."},
      {u"Give it a name (host, port, uri).", u"Give it a name (host, port, uri)."},
      {u"iso gashii", u"いそ がしい"},
      {u"iso no kaigan", u"いそ の かいがん"},
      {u"uri ba", u"うり ば"},
      {u"uri ga nai", u"うり が ない"},
      {u"Linux no iso wo kaku", u"Linux の いそ を かく"},
  });
}

TEST(PackagedListBehaviour, AHyphenAfterASyllabicNJoinsWordsNotALongVowel) {
  // Romaji types ー after a vowel; a hyphen right after a syllable-closing "n" would lengthen ん,
  // which no Japanese word does, so the word stays as typed. Long vowels after vowels, and a
  // lone interjection, keep their kana.
  ExpectRenderings({
      {u"run-time checks are made", u"run-time checks are made"},
      {u"min-time (or shortest)", u"min-time (or shortest)"},
      {u"kore ha ra-men desu", u"これ は らーめん です"},
      {u"ko-hi- wo nomu", u"こーひー を のむ"},
      {u"un-, sou da ne", u"うんー、 そう だ ね"},
  });
}

TEST(PackagedListBehaviour, AHyphenatedWordWithAnEnglishTermNoJapaneseReadsStaysWholeInAnEnglishSentence) {
  // "time" and "size" read as no Japanese word; hyphened to a short piece inside an English
  // sentence they make one word. Long vowels of loanwords, and the same word in a Japanese
  // line, keep their kana.
  ExpectRenderings({
      {u"use the time-min value", u"use the time-min value"},
      {u"Give the size-min here.", u"Give the size-min here."},
      {u"we ate the ra-men here", u"we ate the らーめん here"},
      {u"kore ha time-min desu", u"これ は ちめーみん です"},
  });
}

TEST(PackagedListBehaviour, HashesAndOrdinalsStayAsTypedWhileANumberWithJapaneseKeepsItsKana) {
  // Hex digits with letters between digits twice over are a hash, and a number with its
  // English ordinal ending is one word; a Japanese part glued to a number reads as before.
  ExpectRenderings({
      {u"The commit 3fa9c0d1e2 was reverted.", u"The commit 3fa9c0d1e2 was reverted."},
      {u"revision 0a1b2c3d4e5f", u"revision 0a1b2c3d4e5f"},
      {u"checksum 9F86D0818CF7", u"checksum 9F86D0818CF7"},
      {u"the 2nd and 3rd field", u"the 2nd and 3rd field"},
      {u"the 21st and 11th line", u"the 21st and 11th line"},
      {u"100de200", u"100で200"},
      {u"2nen de kaita", u"2ねん で かいた"},
      {u"2dai no PC", u"2だい の PC"},
  });
}

TEST(PackagedListBehaviour, ALowerCaseLeadBeforeCapitalsIsOneName) {
  // "cuFFT", "eBPF": a name, not kana and an acronym; romaji glued before an acronym ends in a
  // particle or is a listed word, and keeps its kana.
  ExpectRenderings({
      {u"The cuFFT library.", u"The cuFFT library."},
      {u"eBPF programs", u"eBPF programs"},
      {u"bogoMIPS value", u"bogoMIPS value"},
      {u"For example, iRB is the increase", u"For example, iRB is the increase"},
      {u"sonoPC wo tsukau", u"そのPC を つかう"},
      {u"konoOS de ugoku", u"このOS で うごく"},
      {u"deDNS", u"でDNS"},
  });
}

TEST(PackagedListBehaviour, OneSmallLetterBeforeACapitalisedWordIsOneName) {
  // "iFolder", "eDonkey": the small letter is the name's prefix, not a kana glued to the word,
  // and a capital with one small letter ("Ca" of "iCade") carries no word for a particle to
  // follow. A particle glued after the name keeps its kana; a name running on past its letters
  // ("iChat-style") is read as a whole.
  ExpectRenderings({
      {u"kono iFolder wo tsukau", u"この iFolder を つかう"},
      {u"atarashii iPlayer desu", u"あたらしい iPlayer です"},
      {u"eDonkey de", u"eDonkey で"},
      {u"kono iCade ha", u"この iCade は"},
      {u"kono MonitorKade ha", u"この MonitorKade は"},
      {u"kinou iPlayerwo mita", u"きのう iPlayerを みた"},
      {u"kono iChat-style ha", u"この iChat-style は"},
  });
}

TEST(PackagedListBehaviour, AHeadSpelledWithLettersOfNoRomajiWordOpensTheName) {
  // "keepaliveTimer": a lower-case head holding "l", "q", "x" or a "c" but in "ch" before a
  // capital is the name's first word, however its letters read as small kana; romaji glued
  // before a name keeps its kana.
  ExpectRenderings({
      {u"JSON ni keepaliveTimer ga nai", u"JSON に keepaliveTimer が ない"},
      {u"kono kalibeCount wo miru", u"この kalibeCount を みる"},
      {u"takaxiMode de", u"takaxiMode で"},
      {u"sonoGitHub wo", u"そのGitHub を"},
  });
}

TEST(PackagedListBehaviour, AWordCutIntoKanaAndAnEnglishWordIsOneEnglishName) {
  // Two English words typed as one ("basepage") or one letter before an English word
  // ("ulimit", "aspell") are a name, not kana with letters after it; romaji before a term keeps
  // its kana ("sonofile").
  ExpectRenderings({
      {u"kono basepage ha", u"この basepage は"},
      {u"kono ulimit wo", u"この ulimit を"},
      {u"kono aspell ha", u"この aspell は"},
      {u"kono upage ha", u"この upage は"},
      {u"sonofile wo hiraku", u"そのfile を ひらく"},
  });
}

TEST(PackagedListBehaviour, AShortKanaHeadBeforeAnEnglishWordIsTheWordsOwnLetters) {
  // Two to four letters read as kana before an English word ("gentable", "nupage") are the
  // name's first letters: no user wants half of one word in kana. Japanese glued before a term
  // is a particle or ends in one ("sono", "de"), and keeps its kana; so do words that read to
  // the end ("kanjin" with its ん, "desu").
  ExpectRenderings({
      {u"kono gentable ha", u"この gentable は"},
      {u"kono nupage ha", u"この nupage は"},
      {u"kono tafile ha", u"この tafile は"},
      {u"kono monoscreen de", u"この monoscreen で"},
      {u"sonofile wo hiraku", u"そのfile を ひらく"},
      {u"anopage wo miru", u"あのpage を みる"},
      {u"depush", u"でpush"},
      {u"kanjin desu", u"かんじん です"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordBeforeKanaThatIsNoJapaneseIsOneWord) {
  // "linkkio", "bookresize": an English word and letters whose kana is no Japanese word and
  // opens with no particle are one word. A particle, a suru ending, a Japanese word or one
  // before its particle glued after a term keeps its kana.
  ExpectRenderings({
      {u"kono linkkio ha", u"この linkkio は"},
      {u"kono bookresize wo", u"この bookresize を"},
      {u"kono linkzeso ha", u"この linkzeso は"},
      {u"kono pythondame", u"この pythonだめ"},
      {u"kono perlsan", u"この perlさん"},
      {u"kono dockeryouno settei", u"この dockerようの せってい"},
      {u"kono linuxkorewomiru", u"この linuxこれをみる"},
      {u"kono pushsuru", u"この pushする"},
      {u"Linuxde ugoku", u"Linuxで うごく"},
  });
}

TEST(PackagedListBehaviour, OneOrTwoCapitalsBeforeAnEnglishWordAreOneNameNoParticleCuts) {
  // "Hcode", "ZVideo": the capitals open a name whose English word runs to its end, so the
  // "de" or "to" inside that word is no particle glued to an unknown head. A particle after the
  // whole name, and after capitals or a term, keeps its kana.
  ExpectRenderings({
      {u"kono Hcode ha", u"この Hcode は"},
      {u"kono ZVideo ha", u"この ZVideo は"},
      {u"kono Qphoto ha", u"この Qphoto は"},
      {u"kono Hcodewo miru", u"この Hcodeを みる"},
      {u"kono ZVideowo miru", u"この ZVideoを みる"},
      {u"kono Qphotode", u"この Qphotoで"},
      {u"kono GNUde ugoku", u"この GNUで うごく"},
      {u"Gitde ugoku", u"Gitで うごく"},
  });
}

TEST(PackagedListBehaviour, KanaHyphenedToAnEnglishWordIsOneName) {
  // "mi-ru-list", "ki-map": a hyphen right before an English word joins the name's pieces,
  // never lengthens the kana before it. Long vowels inside kana and a long vowel closing a word
  // keep their kana.
  ExpectRenderings({
      {u"kono ki-map ha", u"この ki-map は"},
      {u"kono se-bu-file ha", u"この se-bu-file は"},
      {u"kono ue-bu-page", u"この ue-bu-page"},
      {u"kono ra-men ha", u"この らーめん は"},
      {u"ko-hi- wo nomu", u"こーひー を のむ"},
  });
}

TEST(PackagedListBehaviour, HyphenJoinedTechnicalTermsOfAnEnglishLineStayAsTyped) {
  // Every piece an English word or a technical term the spell checker lacks ("inode"), each
  // reading as romaji too, and a bracket around the word: an English line keeps it whole. A
  // reading with long vowels that is one Japanese word keeps its kana.
  ExpectRenderings({
      {u"list inode-name pairs here", u"list inode-name pairs here"},
      {u"copy inode-time stamps", u"copy inode-time stamps"},
      {u"see the (in-inode) flags", u"see the (in-inode) flags"},
      {u"keep (in-inode) data small", u"keep (in-inode) data small"},
      {u"show the ra-men list", u"show the らーめん list"},
      {u"see the (sa-ba-) list", u"see the (さーばー) list"},
      {u"print ko-hi- data", u"print こーひー data"},
      {u"kono ra-men ha oishii", u"この らーめん は おいしい"},
  });
  // Opening the line, the word stays open until the next word shows the line's language.
  ExpectRenderings({
      {u"one-time keys are used", u"one-time keys are used"},
      {u"same-name files here", u"same-name files here"},
      {u"one-time kakikomi desu", u"おねーちめ かきこみ です"},
      {u"ra-men wo taberu", u"らーめん を たべる"},
  });
}

TEST(PackagedListBehaviour, ACodeOfCapitalsAndDigitsJoinedByMarksIsOneLiteral) {
  // A capital vowel inside such a code reads as no kana ("EUC-JP", "AC97(ICH)"); romaji glued
  // after the code keeps its kana; codes listed with commas and a plain measure stay as before.
  ExpectRenderings({
      {u"moji (EUC-JP/CP932)", u"もじ (EUC-JP/CP932)"},
      {u"HE-AAC/MP3 wo sapo-to", u"HE-AAC/MP3 を さぽーと"},
      {u"kono AC97(ICH) ha", u"この AC97(ICH) は"},
      {u"kono ES1370(AUDIO) ha ugoku", u"この ES1370(AUDIO) は うごく"},
      {u"UTF-16LEde hozonsuru", u"UTF-16LEで ほぞんする"},
      {u"MMX I420,IYUV kara", u"MMX I420,IYUV から"},
      {u"sokudo ha 2.4GHz desu", u"そくど は 2.4GHz です"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordOpeningACamelCaseNameIsNoJapaneseHead) {
  // "UniqueID", "uniqueID": the English word before the capitals is the name's first word, not
  // Japanese ending in a particle (うに) before it; romaji before a name keeps its kana, and a
  // particle glued after a name reads as before.
  ExpectRenderings({
      {u"the UniqueID of the share", u"the UniqueID of the share"},
      {u"mount the UnionFS branch", u"mount the UnionFS branch"},
      {u"read its uniqueKey field", u"read its uniqueKey field"},
      {u"list all RemoteIDs", u"list all RemoteIDs"},
      {u"watashi no MonitorID", u"わたし の MonitorID"},
      {u"konoUniqueIDwo mita", u"このUniqueIDを みた"},
      {u"kinou GitHubwo mita", u"きのう GitHubを みた"},
  });
}

TEST(PackagedListBehaviour, EnglishWordsRunTogetherAreOneName) {
  // Three English words or more typed as one ("namenodeinfo") name a field or a command,
  // before a colon or amid English, however some of their letters read, and so do two after
  // English ("cryptdecode"); romaji typed in one go reads as its Japanese words.
  ExpectRenderings({
      {u"namenodeinfo: Shows the node", u"namenodeinfo: Shows the node"},
      {u"filebaseinfo: Shows the base", u"filebaseinfo: Shows the base"},
      {u"toggleautosave: toggle it", u"toggleautosave: toggle it"},
      {u"call setnodetimeout first", u"call setnodetimeout first"},
      {u"gpg cryptdecode the file", u"gpg cryptdecode the file"},
      {u"sonofairuwohiraku", u"そのふぁいるをひらく"},
      {u"kanojonotomodachi ni au", u"かのじょのともだち に あう"},
  });
}

TEST(PackagedListBehaviour, TwoLongEnglishWordsRunTogetherAfterEnglishAreOneName) {
  // After an English word, two English words of four letters or more typed as one
  // ("sharemode") name a field or a mode, though short Japanese words and particles read them
  // (しゃれ, も, で); after English or not, one Japanese word, a loanword spelled over a short
  // English word ("domeinn", "akaunto") and a word with its particle keep their kana.
  ExpectRenderings({
      {u"read the namenode log", u"read the namenode log"},
      {u"send the sharemode flag", u"send the sharemode flag"},
      {u"use the nodename field", u"use the nodename field"},
      {u"check the makemode value", u"check the makemode value"},
      {u"read the gamemode flag", u"read the gamemode flag"},
      {u"Linux domeinn", u"Linux どめいん"},
      {u"GitHub akaunto", u"GitHub あかうんと"},
      {u"Linux sonomama", u"Linux そのまま"},
      {u"GitHub tokidoki", u"GitHub ときどき"},
      {u"emacs kanojo", u"emacs かのじょ"},
      {u"UNIX namaewo", u"UNIX なまえを"},
      {u"GitHub kanemochi", u"GitHub かねもち"},
  });
}

TEST(PackagedListBehaviour, AWordBeforeAMixedCaseNameWaitsForTheWordAfterIt) {
  // A word committed as kana stays open across a mixed-case name: Japanese after the name keeps
  // its kana, English after it shows the line was English.
  ExpectRenderings({
      {u"mono NetworkID nosetteiwohenkousuru", u"もの NetworkID のせっていをへんこうする"},
      {u"banana MaxRetries wokimeru", u"ばなな MaxRetries をきめる"},
      {u"mono NetworkID settings are kept", u"mono NetworkID settings are kept"},
  });
}

TEST(PackagedListBehaviour, NamesJoinedFromCapitalPiecesOrLedByADotStayAsTyped) {
  // Capitals with digits joined by "/", capitalised pieces joined by "-", and a dot opening a
  // word after a space are names; romaji joined by "/" keeps its kana and its slash, a long
  // vowel typed in small letters stays the mark, and a full stop typed after its word stays 。.
  ExpectRenderings({
      {u"TOTP/OTP/2FA no ko-do", u"TOTP/OTP/2FA の こーど"},
      {u"dejitaru (IEC958/AC3)", u"でじたる (IEC958/AC3)"},
      {u"MP3/AAC wo saisei", u"MP3/AAC を さいせい"},
      {u"kore/sore", u"これ/それ"},
      {u"Gadu-Gadu ID", u"Gadu-Gadu ID"},
      {u"PyHoca-CLI no kidou", u"PyHoca-CLI の きどう"},
      {u"Wi-Fi no settei", u"Wi-Fi の せってい"},
      {u"Ko-hi- wo nomu", u"こーひー を のむ"},
      {u"sono .remmina fairu", u"その .remmina ふぁいる"},
      {u"sono .git ga", u"その .git が"},
      {u"kore ha .mono desu", u"これ は .mono です"},
      {u"sore. kore", u"それ。 これ"},
      {u"kore ha ...sore", u"これ は ...それ"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedWordHyphenedToShortWordsIsOneCompound) {
  // "-in" after a capitalised English word joins a compound; a long vowel's "-" in small
  // letters stays the long-vowel mark.
  ExpectRenderings({
      {u"Drop-in files", u"Drop-in files"},
      {u"Drop-in", u"Drop-in"},
      {u"Plug-in manager", u"Plug-in manager"},
      {u"ra-men wo taberu", u"らーめん を たべる"},
      {u"ko-hi- wo nomu", u"こーひー を のむ"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordWithAVerbEndingStaysWhole) {
  // An English word and "-ize"/"-ise" (and their forms) the word list lacks.
  ExpectRenderings({
      {u"Do not canonicalize paths.", u"Do not canonicalize paths."},
      {u"tokenization of input", u"tokenization of input"},
      {u"serialise the data", u"serialise the data"},
      {u"kore ha ise no ebi", u"これ は いせ の えび"},
  });
}

TEST(PackagedListBehaviour, CallsAndBracketsBuiltIntoOneWordStayAsTyped) {
  // Calls inside calls, a prefix in brackets glued to an English word, and a manual reference
  // heading a hyphenated English word; brackets around Japanese, or a prefix before Japanese,
  // keep their kana.
  ExpectRenderings({
      {u"hmac(sha256(data))", u"hmac(sha256(data))"},
      {u"include rfc4106(gcm(aes)), and more", u"include rfc4106(gcm(aes)), and more"},
      {u"(un)mount the disk", u"(un)mount the disk"},
      {u"(re)start it", u"(re)start it"},
      {u"printf(3)-style output", u"printf(3)-style output"},
      {u"All fstab(5)-like paths", u"All fstab(5)-like paths"},
      {u"kore(sore)", u"これ(それ)"},
      {u"(de)kakunin suru", u"(で)かくにん する"},
  });
}

TEST(PackagedListBehaviour, ACallsArgumentIsNoRomajiTypoWhenItsBracketCloses) {
  // The closing bracket of "cbc(aes" used to repair "aes" as mistyped romaji before the call
  // was whole ("cbc(ae)"): a letter of what was typed was lost.
  ExpectRenderings({
      {u"cbc(aes) mode", u"cbc(aes) mode"},
      {u"cbc(abs)", u"cbc(abs)"},
      {u"ctr(aes) de angouka", u"ctr(aes) で あんごうか"},
  });
}

TEST(PackagedListBehaviour, HyphenatedNamesWithCapitalOrUnreadPiecesStayWholeAfterJapanese) {
  // Romaji is typed in small letters, so a hyphenated word with a piece of capitals, a
  // capitalised word after its first piece or a short piece no romaji reads is a name
  // wherever it stands; romaji with long-vowel marks keeps them.
  ExpectRenderings({
      {u"Wake-on-LAN mo-do", u"Wake-on-LAN もーど"},
      {u"ON nisuruto EUC-CN wo tsukau", u"ON にすると EUC-CN を つかう"},
      {u"kore ha Set-Cookie desu", u"これ は Set-Cookie です"},
      {u"kono lsb-release wo miru", u"この lsb-release を みる"},
      {u"kore ha html-tidy desu", u"これ は html-tidy です"},
      {u"sore ha Plug-In ni naru", u"それ は Plug-In に なる"},
      {u"fo-matto suru", u"ふぉーまっと する"},
      {u"konpyu-ta- wo tsukau", u"こんぴゅーたー を つかう"},
      {u"sa-ba- ni setsuzoku", u"さーばー に せつぞく"},
  });
}

TEST(PackagedListBehaviour, TildeEscapesAndKeyLettersInBracketsStayAsTyped) {
  // A mailer's tilde escape and a menu's key letter in brackets are keys: their letter is
  // no kana and the tilde is no wave dash; a tilde between numbers or alone, and a word in
  // brackets, keep their Japanese forms.
  ExpectRenderings({
      {u"~q de shuuryou", u"~q で しゅうりょう"},
      {u"~M mo onaji", u"~M も おなじ"},
      {u"hozon (s)", u"ほぞん (s)"},
      {u"henshuu (e) wo erabu", u"へんしゅう (e) を えらぶ"},
      {u"sakujo (D)", u"さくじょ (D)"},
      {u"1~3 ko", u"1～3 こ"},
      {u"(kore) desu", u"(これ) です"},
  });
}

TEST(PackagedListBehaviour, AParticleOrNnAloneInBracketsStaysAsTyped) {
  // Letters that read as a lone particle or ん, alone in brackets after kana, are a code given
  // beside a name; a bracketed word of two letters or more, letters glued to one bracket only,
  // and the particles outside brackets keep their Japanese forms.
  ExpectRenderings({
      {u"iie (no)", u"いいえ (no)"},
      {u"settei (to) wo erabu", u"せってい (to) を えらぶ"},
      {u"settei (nn) desu", u"せってい (nn) です"},
      {u"hyouji (ga) desu", u"ひょうじ (ga) です"},
      {u"kore (in) desu", u"これ (いん) です"},
      {u"kore (ru)", u"これ (る)"},
      {u"(kore) desu", u"(これ) です"},
      {u"(sore no) naka", u"(それ の) なか"},
      {u"kore no settei", u"これ の せってい"},
      {u"sore to kore", u"それ と これ"},
  });
}

TEST(PackagedListBehaviour, VersionsWithAReleaseOrBuildStayAsTyped) {
  // The letters of a release or build after a version number are no romaji, its signs no
  // long-vowel mark or full-width plus; a version alone keeps its shape too.
  ExpectRenderings({
      {u"1.0.0-rc1 wo tameshimasu", u"1.0.0-rc1 を ためします"},
      {u"1:2.39.5-0+deb12u3 ni koushinn", u"1:2.39.5-0+deb12u3 に こうしん"},
      {u"v2.1.0-beta desu", u"v2.1.0-beta です"},
      {u"ba-jonn 2.38.1-5 ikou", u"ばーじょん 2.38.1-5 いこう"},
  });
}

TEST(PackagedListBehaviour, AWordOfAnEnglishSentenceThatReadsAsNoJapaneseStaysWhole) {
  // Letters that read as romaji to the end but that no run of Japanese words covers are a word
  // of the English sentence they sit in; Japanese words there, typed as one part or not, and a
  // long part that reads through, stay kana.
  ExpectRenderings({
      {u"Use the bonito filter for it", u"Use the bonito filter for it"},
      {u"The mosaic tool makes salami images", u"The mosaic tool makes salami images"},
      {u"Check the sonata value", u"Check the sonata value"},
      {u"It reads the pinafore file", u"It reads the pinafore file"},
      {u"Restart the server and wait for kore", u"Restart the server and wait for これ"},
      {u"Run the tool with kudasai", u"Run the tool with ください"},
      {u"Run the tool with nagakutemoiidesu", u"Run the tool with ながくてもいいです"},
      // words typed as one part, each a Japanese word
      {u"Use the tool koreha", u"Use the tool これは"},
      {u"Use the tool korewomiru", u"Use the tool これをみる"},
      {u"Use the tool hinoderu", u"Use the tool ひのでる"},
  });
}

TEST(PackagedListBehaviour, AWordRightAfterAnArticleOrPrepositionIsEnglishUnlessItIsJapanese) {
  // After an English word that needs more English, letters whose reading is only a run of short
  // Japanese words are the noun the sentence needs; one Japanese word, Japanese around a
  // particle or with one, an inflection, and "a" that may be あ, keep their kana.
  ExpectRenderings({
      {u"Hence the description of ansi includes it.", u"Hence the description of ansi includes it."},
      {u"Read the list of cubin files", u"Read the list of cubin files"},
      {u"Set the min value", u"Set the min value"},
      {u"It exits with a cubin status", u"It exits with a cubin status"},
      {u"Use the tool and korewomiru", u"Use the tool and これをみる"},
      {u"Use the tool for kantandesu", u"Use the tool for かんたんです"},
      {u"Set the value of kore", u"Set the value of これ"},
      {u"Read the file of kotoba", u"Read the file of ことば"},
      {u"The size of tokini", u"The size of ときに"},
      {u"Get the list of arimasen", u"Get the list of ありません"},
      {u"This is the name of watashiha", u"This is the name of わたしは"},
      {u"Run the command with sugokuhayai", u"Run the command with すごくはやい"},
      {u"a no hito ha", u"あ の ひと は"},
      {u"a mono ga aru", u"あ もの が ある"},
  });
}

TEST(PackagedListBehaviour, ARunOfShortWordsOrAPairOfLettersInAnEnglishSentenceTurnsBackOnceEnglishFollows) {
  // A word of an English sentence whose reading is only short Japanese words with no particle
  // between them, or a pair of letters, is a term of the sentence once an English word follows
  // it; Japanese around a particle, a run after a number or a term alone, a run ending the
  // line, and a particle or sentence ending keep their kana.
  ExpectRenderings({
      {u"It extracts archived cubin files", u"It extracts archived cubin files"},
      {u"Constrain it between supplied min and max", u"Constrain it between supplied min and max"},
      {u"Use the tool korewomiru and more", u"Use the tool これをみる and more"},
      {u"Use the tool sugokuhayai today", u"Use the tool すごくはやい today"},
      {u"32 bittochi VALUE wo kaku", u"32 びっとち VALUE を かく"},
      {u"Use the tool ansi", u"Use the tool あんし"},
      // a pair of letters: a code of the sentence, unless a particle or a sentence ending
      {u"The strings ind and ri are undefined", u"The strings ind and ri are undefined"},
      {u"Run the command de Linux wo tsukau", u"Run the command で Linux を つかう"},
      {u"It works ne Linux", u"It works ね Linux"},
  });
}

TEST(PackagedListBehaviour, NameParticlesEditorsAndProgramWordsReadAsRomajiStayEnglish) {
  // "von" of a name, the editor "vi", the keyword "goto" and "nonzero" read as romaji to the
  // end but are words of English text; "goto" between Japanese words is ごと still.
  ExpectRenderings({
      {u"Christian von Roques wrote it", u"Christian von Roques wrote it"},
      {u"This format is used by both emacs and vi.", u"This format is used by both emacs and vi."},
      {u"vi de henshuu suru", u"vi で へんしゅう する"},
      {u"Use the label and goto commands.", u"Use the label and goto commands."},
      {u"ichijikan goto ni koushin suru", u"いちじかん ごと に こうしん する"},
      {u"The command exits with a nonzero status.", u"The command exits with a nonzero status."},
  });
}

TEST(PackagedListBehaviour, QuotedLiteralsAndLoneCommasKeepAnEnglishSentenceGoing) {
  // An empty or signed literal in quotes and a comma typed apart sit inside technical English;
  // the short words after them are the sentence's own, not の, そ and おん.
  ExpectRenderings({
      {u"or pass \"\" for no arguments.", u"or pass \"\" for no arguments."},
      {u"the name is \"?2\" for the second and so on.", u"the name is \"?2\" for the second and so on."},
      {u"not in a typedef , so it reads it in", u"not in a typedef , so it reads it in"},
      {u"kore ha \"\" no baai", u"これ は \"\" の ばあい"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedWordWithATailThatReadsAsNoJapaneseStaysWhole) {
  // An English head and a tail that no run of Japanese words covers were one word; a particle,
  // a phrase or a copula after a name keeps its kana.
  ExpectRenderings({
      {u"Whitepace is set", u"Whitepace is set"},
      {u"Linuxnitsuite", u"Linuxについて"},
      {u"Ubuntude ugokimasu", u"Ubuntuで うごきます"},
      {u"Pythonwotsukau", u"Pythonをつかう"},
      {u"Dockerdesu", u"Dockerです"},
      {u"Linuxkorewomiru", u"Linuxこれをみる"},
  });
}

TEST(PackagedListBehaviour, AWordEndingInALongVowelBeforeAGluedNumberStaysKana) {
  // Japanese typed in parts joins a number to the word before it: "ki-10" is きー and 10, as
  // "dai4" is だい and 4. Names whose pieces read but make no word with a long vowel
  // ("debian-12"), and names of letters no romaji reads, stay as typed.
  ExpectRenderings({
      {u"Function ki-10", u"Function きー10"},
      {u"sa-ba-2daiwo tsukau", u"さーばー2だいを つかう"},
      {u"kore ha sa-ba-3 desu", u"これ は さーばー3 です"},
      {u"debian-12 wo tsukau", u"debian-12 を つかう"},
      {u"ubuntu-22 no baai", u"ubuntu-22 の ばあい"},
      {u"gpt-5 wo tsukau", u"gpt-5 を つかう"},
      {u"x86-64 no CPU", u"x86-64 の CPU"},
  });
}

TEST(PackagedListBehaviour, AVersionGluedToJapaneseKeepsItsHyphenAndLetter) {
  // Japanese typed in parts joins the version number to the word before it; a hyphen after
  // the dotted number, or after the one letter following it, is the version's, never a long
  // vowel. A number without a dot, a particle glued after the number and a hyphen ending the
  // word are as before.
  ExpectRenderings({
      {u"ba-jonn3.0.25a-1 wotsukaimasu", u"ばーじょん3.0.25a-1 をつかいます"},
      {u"ba-jonn10.0-rc1 deshuusei", u"ばーじょん10.0-rc1 でしゅうせい"},
      {u"ba-jonn2.4.1-3 gaarimasu", u"ばーじょん2.4.1-3 があります"},
      {u"konopakke-jiha1.2a-2 kara", u"このぱっけーじは1.2a-2 から"},
      {u"saizuha2.5ga", u"さいずは2.5が"},
      {u"Function ki-10", u"Function きー10"},
      {u"ba-jonn1.0-", u"ばーじょん1.0ー"},
  });
}

TEST(PackagedListBehaviour, AMarkInBracketsStaysAsTyped) {
  // A mark shown in brackets names the mark: "(,)" is no （、）; a comma between words in
  // brackets is still Japanese punctuation.
  ExpectRenderings({
      {u"konma (,) dekugiru", u"こんま (,) でくぎる"},
      {u"piriodo (.) de owaru", u"ぴりおど (.) で おわる"},
      {u"koron (:) no ato", u"ころん (:) の あと"},
      {u"(kore,sore) desu", u"(これ、それ) です"},
  });
}

TEST(PackagedListBehaviour, ALetterTypedAsAWordAfterEnglishStaysALetter) {
  // A lone letter after an English word or a name is a key or a letter of its own: no lone
  // vowel or ん is a Japanese word there. A letter opening a line or after Japanese keeps
  // its kana, and so does a letter glued to a word.
  ExpectRenderings({
      {u"internalname n", u"internalname n"},
      {u"vcenter e", u"vcenter e"},
      {u"ESC n de tsugi", u"ESC n で つぎ"},
      {u"Linux i", u"Linux i"},
      {u"e wo kaku", u"え を かく"},
      {u"kore ha e desu", u"これ は え です"},
      {u"Linux ni", u"Linux に"},
  });
}

TEST(PackagedListBehaviour, AKeyLetterBeforeWhatIsDoneWithItStaysTheKey) {
  // A letter before a part that opens with a particle glued to what is done ("e wooshite",
  // "u toosu"), or before a lone dash opening a legend, is the key; a letter typed before
  // its particle alone, or glued to it, is the Japanese word.
  ExpectRenderings({
      {u"miruniha, e wooshitekudasai", u"みるには、 e をおしてください"},
      {u"haitte u toosu", u"はいって u とおす"},
      {u"i no-dobangou", u"i のーどばんごう"},
      {u"i - insuto-ru", u"i - いんすとーる"},
      {u"e wo kaku", u"え を かく"},
      {u"i ga itai", u"い が いたい"},
      {u"ewokaku", u"えをかく"},
      {u"sake wo nomu", u"さけ を のむ"},
  });
}

TEST(PackagedListBehaviour, ATermTypedApartBeforeAParticleGoesBackToItsLetters) {
  // A Japanese noun is typed with its particle; a technical term or an English word that is
  // no Japanese word, typed apart before a Japanese word opening with a particle, was the
  // term. Listed and common Japanese words, words of Japanese origin and a word before a
  // particle typed alone keep their kana.
  ExpectRenderings({
      {u"kono uri wohenkoushimasu", u"この uri をへんこうします"},
      {u"io gaosoi", u"io がおそい"},
      {u"io hahayai", u"io ははやい"},
      {u"io ha hayai", u"いお は はやい"},
      {u"midi nitaiou", u"midi にたいおう"},
      {u"kaesuno bool dearu", u"かえすの bool である"},
      {u"sono name gamitsukarimasenn", u"その name がみつかりません"},
      {u"numa hayuukoudesu", u"numa はゆうこうです"},
      {u"sake wonomu", u"さけ をのむ"},
      {u"kore ha hon", u"これ は ほん"},
      {u"watashi no hon", u"わたし の ほん"},
      {u"mono wokau", u"もの をかう"},
      {u"sake ga suki", u"さけ が すき"},
  });
}

TEST(PackagedListBehaviour, ATermTypedApartAfterAJapaneseRunEndingWithItsParticleKeepsItsLetters) {
  // Each Japanese part is typed as one run, its particle glued to it; a term standing apart
  // between such a run and more Japanese was typed as the term. A particle typed alone before
  // it or after it, a short word before it ("kono") and Japanese words keep their kana.
  ExpectRenderings({
      {u"fairuno name henkoudesu", u"ふぁいるの name へんこうです"},
      {u"debaisuni io kinougaarimasu", u"でばいすに io きのうがあります"},
      {u"hikisuuto midi shingouwookuru", u"ひきすうと midi しんごうをおくる"},
      {u"ko-dode uri shiteishimasu", u"こーどで uri していします"},
      {u"settei de numa mo-do", u"せってい で ぬま もーど"},
      {u"fairuno name ga", u"ふぁいるの なめ が"},
      {u"kono name youso", u"この なめ ようそ"},
      {u"watashino namae ha", u"わたしの なまえ は"},
      {u"kuruma no iro ga", u"くるま の いろ が"},
      {u"nihonnno sake nomitai", u"にほんの さけ のみたい"},
  });
}

TEST(PackagedListBehaviour, PiecesJoinedByASlashWithOneNoRomajiReadsStayAsTyped) {
  // A name or a pair of choices joined by "/" where a piece is no romaji keeps its slash and
  // its letters; pieces that all read, capitals glued to romaji, and "z/" alone (・) keep
  // their Japanese forms.
  ExpectRenderings({
      {u"to/dst no settei", u"to/dst の せってい"},
      {u"yes/no noshitsumon", u"yes/no のしつもん"},
      {u"z/VM mataha s390", u"z/VM または s390"},
      {u"Content-Type ha base/sub desu", u"Content-Type は base/sub です"},
      {u"kore/sore desu", u"これ/それ です"},
      {u"DNSSECnoyuukouka/mukouka", u"DNSSECのゆうこうか/むこうか"},
      {u"z/", u"・"},
  });
}

TEST(PackagedListBehaviour, PiecesWithDigitsJoinedByASlashStayAsTyped) {
  // Letters with digits that are literal alone ("zork2", "128-bit") make a slash-joined name
  // literal, in brackets too, beside a name, a number or a word that reads; romaji with a
  // number in every piece keeps its kana, and so do long vowels before a number.
  ExpectRenderings({
      {u"1 byou (zork2/zork3)", u"1 びょう (zork2/zork3)"},
      {u"WEP 64/128-bit kagi", u"WEP 64/128-bit かぎ"},
      {u"kore/sore-2", u"これ/それー2"},
      {u"hiduke 2024/01/02 desu", u"ひづけ 2024/01/02 です"},
      {u"nyuuryoku (Grebnix/oiai1394)", u"にゅうりょく (Grebnix/oiai1394)"},
      {u"zork2/kore no settei", u"zork2/kore の せってい"},
      {u"dai2/dai3 wo miru", u"だい2/だい3 を みる"},
      {u"kore/sore2 desu", u"これ/それ2 です"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedWordNumberedAfterItsHyphenStaysAsTyped) {
  // A character set or a release named by a capitalised word and a number after a hyphen is a
  // name, however its letters read; a long vowel typed in small letters before a number, or
  // ending a capitalised word, stays the mark.
  ExpectRenderings({
      {u"moji (Rakuma-7)", u"もじ (Rakuma-7)"},
      {u"sono Samina-12.1 wo tsukau", u"その Samina-12.1 を つかう"},
      {u"ko-hi-2 hai", u"こーひー2 はい"},
      {u"sono Kora-", u"その こらー"},
  });
}

TEST(PackagedListBehaviour, AnAbbreviationWithItsStopInBracketsStaysAsTyped) {
  // Letters no romaji reads with a stop, in brackets, are an abbreviation and keep their stop;
  // romaji before the stop is a sentence ended inside the brackets.
  ExpectRenderings({
      {u"haba (pt.)", u"はば (pt.)"},
      {u"sore (etc.) desu", u"それ (etc.) です"},
      {u"sunpou (Qv.)", u"すんぽう (Qv.)"},
      {u"kore ha (sore.) desu", u"これ は (それ。) です"},
  });
}

TEST(PackagedListBehaviour, AWordSpelledWithALoneCWhoseReadingStopsShortStaysWhole) {
  // Romaji writes "c" only in "ch": a finished word with another "c" whose reading stops
  // short is a name ("iconv", "func"), not kana and a stray key; a Japanese word with a key
  // too many, words with "ch", and words that read to the end keep their kana.
  ExpectRenderings({
      {u"iconv kansuu", u"iconv かんすう"},
      {u"func wo yobu", u"func を よぶ"},
      {u"siteconf ha", u"siteconf は"},
      {u"watashik", u"わたしk"},
      {u"kocha", u"こちゃ"},
      {u"kotchi", u"こっち"},
  });
}

TEST(PackagedListBehaviour, AWordWhoseReadingLeavesTwoLettersUnreadStaysWhole) {
  // Kana with two or more letters left unread beside it ("pomeqt" as ぽめqt, "mikarg" as みか and
  // rg, "Tandenborg" around でんぼ) is a name no reading fits. A Japanese word before stray keys
  // or one begun syllable, an unknown name before a particle, and a known name or word beside
  // kana keep their cuts.
  ExpectRenderings({
      {u"kono pomeqt ha", u"この pomeqt は"},
      {u"kono mikarg ha", u"この mikarg は"},
      {u"kono Tandenborg ha", u"この Tandenborg は"},
      {u"watashik", u"わたしk"},
      {u"kore nots", u"これ のts"},
      {u"kore ha sorewk", u"これ は それwk"},
      {u"kono xtreeno settei", u"この xtreeの せってい"},
      {u"kono Gitde ugoku", u"この Gitで うごく"},
      {u"GitHubnipush", u"GitHubにpush"},
      {u"kono Linuxwo miru", u"この Linuxを みる"},
      {u"kono kaisha ha", u"この かいしゃ は"},
  });
}

TEST(PackagedListBehaviour, KanaBeforeALastLetterOfNoWholeSyllableStaysWhole) {
  // "l" and "x" type only small kana and "q" no syllable of its own, and no word ends in a small
  // kana: kana before one of them is a name's letters ("mokul", not もくl). A Japanese word with
  // any other key more is still being typed.
  ExpectRenderings({
      {u"kono simaq ha", u"この simaq は"},
      {u"kono mokul ha", u"この mokul は"},
      {u"kono harex ha", u"この harex は"},
      {u"watashik", u"わたしk"},
      {u"kore nots", u"これ のts"},
      {u"kono kitte ha", u"この きって は"},
  });
}

TEST(PackagedListBehaviour, ListedProgramNamesAndSchemesStayWholeBeforeJapanese) {
  // Program names and a URI scheme whose reading leaves letters unread are not cut into an
  // English head and kana ("mailと", "keyげん") or kana and letters ("いspell"); the readings
  // of their pieces ("to", "gen", "min") keep their kana elsewhere.
  ExpectRenderings({
      {u"mailto: URI wo hiraku", u"mailto: URI を ひらく"},
      {u"mailto fo-mu", u"mailto ふぉーむ"},
      {u"keygen wo jikkou", u"keygen を じっこう"},
      {u"webmin no settei", u"webmin の せってい"},
      {u"nmtui de henshuu", u"nmtui で へんしゅう"},
      {u"ispell de kensa", u"ispell で けんさ"},
      {u"kore to sore", u"これ と それ"},
      {u"gen to min", u"げん と みん"},
  });
}

TEST(PackagedListBehaviour, AWordWhoseReadingOpensWithASmallKanaStaysAsTyped) {
  // No Japanese word opens with a small kana, so letters read as ぉ, ぁ or ゃ first were
  // English ("lookup", "loopaes"); a small kana typed alone, and one a syllable makes inside
  // a word, keep their kana.
  ExpectRenderings({
      {u"lookahead to-kun", u"lookahead とーくん"},
      {u"kore ha loopaes desu", u"これ は loopaes です"},
      {u"lookup wo okonau", u"lookup を おこなう"},
      {u"la", u"ぁ"},
      {u"fa-suto", u"ふぁーすと"},
      // Three letters too, also before a comma; a small ゃ, ゅ, ょ or っ typed alone stays.
      {u"int len, int flags", u"int len, int flags"},
      {u"kore ha len desu", u"これ は len です"},
      {u"xyo", u"ょ"},
      {u"lyu", u"ゅ"},
      {u"xtu", u"っ"},
  });
}

TEST(PackagedListBehaviour, ANameWithAPartInBracketsAndACallInBracketsStayAsTyped) {
  // "http(s)" and "section(subdir)" are a name with an optional letter or an argument, and a
  // call in brackets is the call; a reading with its gloss ("kanji(kanji)"), a word in
  // brackets and digits before a bracketed name keep their Japanese forms.
  ExpectRenderings({
      {u"http(s) adoresu", u"http(s) あどれす"},
      {u"versions ya section(subdir) toiu", u"versions や section(subdir) という"},
      {u"jikkou (popen(3)) shimasu", u"じっこう (popen(3)) します"},
      {u"kanji(kanji)", u"かんじ(かんじ)"},
      {u"(kore) desu", u"(これ) です"},
      {u"saidaiha2147483647(MAXINT32) desu", u"さいだいは2147483647(MAXINT32) です"},
  });
}

TEST(PackagedListBehaviour, AFunctionWordAfterAnEnglishWordStaysEnglish) {
  // "in", "an", "on", "so" and "do" read as words, but no Japanese part after English is typed
  // as one of them alone: after a word of letters they are English, line opening or not, an
  // aside's opening bracket before them or not.
  // After kana, after a number (a counter) and for particles such as "to" the kana stays.
  ExpectRenderings({
      {u"Render an image", u"Render an image"},
      {u"Scroll in", u"Scroll in"},
      {u"Help in", u"Help in"},
      {u"switch tracing on", u"switch tracing on"},
      {u"Proceed so", u"Proceed so"},
      {u"How to do it", u"How to do it"},
      {u"It is done (in 2002).", u"It is done (in 2002)."},
      {u"kore (in) desu", u"これ (いん) です"},
      {u"kore in", u"これ いん"},
      {u"ondo ha 30 do", u"おんど は 30 ど"},
      {u"GNU no an", u"GNU の あん"},
      {u"Linux to Windows", u"Linux と Windows"},
  });
}

TEST(PackagedListBehaviour, AParticleSpelledAsEnglishAfterAFunctionWordIsEnglish) {
  // "no" and "to" right after a preposition, conjunction or auxiliary are English even where
  // nothing before makes a sentence (a line's start, after a quoted literal); after a term
  // they are particles.
  ExpectRenderings({
      {u"for no reason", u"for no reason"},
      {u"with no name", u"with no name"},
      {u"and no more", u"and no more"},
      {u"is no more", u"is no more"},
      {u"pass \"\" for no value", u"pass \"\" for no value"},
      {u"Linux no settei", u"Linux の せってい"},
      {u"Windows to Linux", u"Windows と Linux"},
      {u"kore to are", u"これ と あれ"},
  });
}

TEST(PackagedListBehaviour, HaAfterAnEnglishTermIsTheTopicParticle) {
  // English prose has no word "ha": after a term it is は, also where the words before look
  // like an English sentence; after a word English must follow with more inside a sentence
  // it stays as typed.
  ExpectRenderings({
      {u"the GNU C library ha kowareteimasu", u"the GNU C library は こわれています"},
      {u"GC library ha", u"GC library は"},
      {u"checkbox, radio ha zokusei", u"checkbox, radio は ぞくせい"},
      {u"This tool ha", u"This tool は"},
      {u"Linux ha yoi", u"Linux は よい"},
      {u"kore ha", u"これ は"},
      {u"for the ha", u"for the ha"},
  });
}

TEST(PackagedListBehaviour, NoOrToAfterALineOpeningNameBeforeJapaneseIsTheParticle) {
  // A line opened by names ("GNU Emacs", "Robert Corbett") looks like English, but a Japanese
  // word after "no" or "to" shows the particle; an English word after it, a lower-case word
  // before it or a line that opens with no name keeps it as typed.
  ExpectRenderings({
      {u"GNU Emacs no settei", u"GNU Emacs の せってい"},
      {u"Robert Corbett no hon", u"Robert Corbett の ほん"},
      {u"GNU Emacs to kore", u"GNU Emacs と これ"},
      {u"GNU Emacs no Lisp", u"GNU Emacs no Lisp"},
      {u"there is no settei", u"there is no せってい"},
      {u"GNU Emacs has no mode", u"GNU Emacs has no mode"},
  });
}

TEST(PackagedListBehaviour, TheByteOrderTermIsListedEnglish) {
  // "endian" reads through as えんぢあん, which no Japanese writer means: it is a listed term,
  // English in a sentence, opening a line and before a particle.
  ExpectRenderings({
      {u"Bad endian mark.", u"Bad endian mark."},
      {u"little endian words", u"little endian words"},
      {u"endian", u"endian"},
      {u"endian wo shiteisuru", u"endian を していする"},
  });
}

TEST(PackagedListBehaviour, AnApostropheBetweenLettersNotAfterNIsEnglish) {
  // Romaji's apostrophe only ends an ん; one after another letter is English, after a listed
  // name too ("OpenSSL" is a protected span that left "'s" to be read alone). Quotes around a
  // word, and the ん apostrophe, are as before.
  ExpectRenderings({
      {u"Ask D'Arcy", u"Ask D'Arcy"},
      {u"Pick'n'Mix", u"Pick'n'Mix"},
      {u"Open GitHub's page", u"Open GitHub's page"},
      {u"the OpenSSL's keys", u"the OpenSSL's keys"},
      {u"kan'i", u"かん’い"},
      {u"'kore'", u"'kore'"},
  });
}

TEST(PackagedListBehaviour, APossessiveAfterAHyphenatedOrBracketedNameIsEnglish) {
  // A name of hyphen-joined pieces with "'s" ("gcc-xyz's"), and one after an opening bracket in
  // an English line ("(Wozm's"), read as kana before; the ん apostrophe in Japanese stays.
  ExpectRenderings({
      {u"gcc-xyz's parser runs", u"gcc-xyz's parser runs"},
      {u"qemu-rba's disk", u"qemu-rba's disk"},
      {u"the output (Wozm's own format).", u"the output (Wozm's own format)."},
      {u"the notes (Kadu's own) here", u"the notes (Kadu's own) here"},
      {u"kan'i-ban", u"かん’いーばん"},
  });
}

TEST(PackagedListBehaviour, ACompoundOfTwoEnglishWordsStaysWhole) {
  // An English head and a tail that is an English word too were one compound, even where the
  // tail reads as Japanese ("case" as かせ); a particle, a phrase or a Japanese word after a
  // name keeps its kana.
  ExpectRenderings({
      {u"Uppercase letters", u"Uppercase letters"},
      {u"the lowercase letters", u"the lowercase letters"},
      {u"Pythondame", u"Pythonだめ"},
      {u"Linuxtoka", u"Linuxとか"},
      {u"Ubuntunosettei", u"Ubuntuのせってい"},
  });
}

TEST(PackagedListBehaviour, TwoEnglishWordsRunTogetherThatNoRomajiReadsStayWholeBeforeJapanese) {
  // A name made of two English words ("inpath", "infoline", "vi" and "sudo") showed as kana
  // beside letters at a line start and after Japanese; a piece spelled as a Japanese word, a
  // particle before a word and romaji that reads whole keep their kana.
  ExpectRenderings({
      {u"inpath ni kaku", u"inpath に かく"},
      {u"sono infoline wo miru", u"その infoline を みる"},
      {u"visudo ga hiraku", u"visudo が ひらく"},
      {u"pythondame", u"pythonだめ"},
      {u"sorefile", u"それfile"},
      {u"konofile", u"このfile"},
      {u"kotomodekimasu", u"こともできます"},
  });
}

TEST(PackagedListBehaviour, AWordSpelledWithAVThatReadsAsNoJapaneseStaysAsTyped) {
  // Romaji words are not typed with ゔ: a name spelled with a "v" stays as typed wherever it
  // stands, whole or read in part; a loanword the dictionary reads with ゔ keeps its kana.
  ExpectRenderings({
      {u"sono voreta ha", u"その voreta は"},
      {u"ivoke wo yobu", u"ivoke を よぶ"},
      {u"revexa debaisu", u"revexa でばいす"},
      {u"veranto debaisu", u"veranto でばいす"},
      {u"vaiorin wo hiku", u"ゔぁいおりん を ひく"},
      {u"vu", u"ゔ"},
      // English split out between kana: Japanese with terms glued in, not a name.
      {u"kyounotaskhareviewdesu", u"きょうのtaskはreviewです"},
      {u"korehareviewdesu", u"これはreviewです"},
  });
}

TEST(PackagedListBehaviour, AWordWithNoVowelThatLeavesLettersBesideKanaStaysAsTyped) {
  // Only ん is written without a vowel: "nk", "nss" or "xnb" showed ん beside letters and are a
  // command or a code; "n", "nn" and "xn" read whole and keep their kana.
  ExpectRenderings({
      {u"kore ha nk desu", u"これ は nk です"},
      {u"nss wo tsukau", u"nss を つかう"},
      {u"sono xnb ha", u"その xnb は"},
      {u"kore ha nn desu", u"これ は ん です"},
      {u"xn", u"ん"},
      {u"n wo", u"ん を"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordInsideAPartThatReadsWholeAsRomajiIsKana) {
  // Japanese typed as one part read an English word between its kana ("weak" of "sofutoweakyou",
  // "wear" of "hadowearyou"); a part with letters no romaji reads ("push" before "suru"), an
  // English word ending the part and a term opening it keep their letters.
  ExpectRenderings({
      {u"sofutoweakyouka", u"そふとうぇあきょうか"},
      {u"hadowearyousha-wo", u"はどうぇありょうしゃーを"},
      {u"korewopushsuru", u"これをpushする"},
      {u"kaminoteweakyou", u"かみのてweakyou"},
      {u"Linuxnitsuite", u"Linuxについて"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordThatReadsAsRomajiCutOutBetweenKanaWithoutAParticleIsKana) {
  // One unbroken romaji run read an English word out of its middle ("retain" of
  // "ataeraretainta-fe-su"): with no particle or verb ending beside it the word was romaji. A
  // particle after it, a verb ending after it or letters no romaji reads keep the term.
  ExpectRenderings({
      {u"fairuwoataeraretainta-fe-su", u"ふぁいるをあたえられたいんたーふぇーす"},
      {u"sorewokaeraretainta-netto", u"それをかえられたいんたーねっと"},
      {u"yomikomaretainde-ta", u"よみこまれたいんでーた"},
      {u"koreworetainsuru", u"これをretainする"},
      {u"korewomiterepeatdesu", u"これをみてrepeatです"},
      {u"sorewomusicnosettei", u"それをmusicのせってい"},
  });
}

TEST(PackagedListBehaviour, CapitalsMarkedWithAPlusAndAModifierKeyInBracketsStayAsTyped) {
  // A name of capitals keeps its "+" ("QXW+", "ABC++"), a modifier key named in brackets keeps
  // its hyphen ("(S-)"); a lone capital before "+" and small letters in brackets read as before.
  ExpectRenderings({
      {u"QXW+ dehaugokimasenn", u"QXW+ ではうごきません"},
      {u"sono ABC++ ha", u"その ABC++ は"},
      {u"(S-) dehyouki", u"(S-) でひょうき"},
      {u"A+ hyouka", u"あ＋ ひょうか"},
      {u"(a-) kore", u"(あー) これ"},
  });
}

TEST(PackagedListBehaviour, ALoanwordTypedAsIMERomajiBeforeAGluedNumberIsKana) {
  // "dhi" and "we" are how an IME types でぃ and うぇ: such a word before a number reads as kana
  // as a plain romaji word does; letters of small kana ("hello") keep the token literal.
  ExpectRenderings({
      {u"gurandhi3 wo miru", u"ぐらんでぃ3 を みる"},
      {u"sono hadowea2 ha", u"その はどうぇあ2 は"},
      {u"hello16 wo", u"hello16 を"},
      {u"dai4 no", u"だい4 の"},
  });
}

TEST(PackagedListBehaviour, ALoanwordTypedInRomajiIsReadWholeThoughItsLettersSpellAnEnglishWord) {
  // Katakana loanwords are typed with syllables English spells too ("wi", "thi", "vi", a "-"
  // after a vowel): an English word carved out of a part that reads whole as romaji, or a
  // long word of those syllables, is the loanword; hyphenated English, literal text and short
  // names spelled with a "v" stay as typed.
  ExpectRenderings({
      {u"winbarodo-ra", u"うぃんばろどーら"},
      {u"thinmaro-kasu", u"てぃんまろーかす"},
      {u"kavia-ra", u"かゔぃあーら"},
      {u"kante-re-sumona", u"かんてーれーすもな"},
      {u"marovinesa", u"まろゔぃねさ"},
      {u"vitsaromo", u"ゔぃつぁろも"},
      {u"kosuvirado", u"こすゔぃらど"},
      {u"marudovia", u"まるどゔぃあ"},
      {u"sono kosuvirado ha", u"その こすゔぃらど は"},
      {u"wine-stable", u"wine-stable"},
      {u"vim-tiny", u"vim-tiny"},
      {u"x-window", u"x-window"},
      {u"-v", u"-v"},
      {u"re-use", u"re-use"},
      {u"veranto", u"veranto"},
      {u"ivoke", u"ivoke"},
      {u"winewonomu", u"wineをのむ"},
  });
}

TEST(PackagedListBehaviour, AShortCodeInBracketsAfterALanguageNameStaysAsTyped) {
  // A language's name is often followed by its code ("(fr)"): two or three small letters in
  // brackets after a name ending in ご; anywhere else, and longer words, brackets hold Japanese.
  ExpectRenderings({
      {u"furansugo (fr)", u"ふらんすご (fr)"},
      {u"itariago (it), supeingo (es)", u"いたりあご (it), すぺいんご (es)"},
      {u"doitsugo (de) to chuugokugo (zho)", u"どいつご (de) と ちゅうごくご (zho)"},
      {u"hanga-ri-go (hu).", u"はんがーりーご (hu)."},
      {u"kore (ru)", u"これ (る)"},
      {u"eigo (kore)", u"えいご (これ)"},
      {u"eigo (rei: sakura)", u"えいご (れい: さくら)"},
  });
}

TEST(PackagedListBehaviour, TheArticleOpeningALineBeforeANameIsEnglishOnceAnEnglishWordFollows) {
  // "a" first on its line, a capitalised word and an English term after it may be an
  // interjection before a name and a term of a Japanese line; the next English word tells.
  // Japanese after the name or the term, an interjection with its comma, and "a" before a
  // particle keep their kana.
  ExpectRenderings({
      {u"a European keyboard is needed", u"a European keyboard is needed"},
      {u"a Debian package for the tool", u"a Debian package for the tool"},
      {u"a Tanaka san desu ka", u"あ Tanaka さん です か"},
      {u"a Ubuntu server ni login suru", u"あ Ubuntu server に login する"},
      {u"a Linux to Windows", u"あ Linux と Windows"},
      {u"a, Linux kernel no bagu", u"あ、 Linux kernel の ばぐ"},
      {u"a no hito ha", u"あ の ひと は"},
      {u"a, sou desu ka", u"あ、 そう です か"},
      {u"o negai shimasu", u"お ねがい します"},
      {u"i ga itai", u"い が いたい"},
      {u"kore ha GNU no purojekuto", u"これ は GNU の ぷろじぇくと"},
  });
}

TEST(PackagedListBehaviour, AnEnglishWordReadWhollyAsKanaOpeningAnEnglishLineIsEnglish) {
  // A British or other English word whose letters all read as romaji ("minimise" みにみせ) opens
  // an English line as letters once the English words after it show the line; a Japanese word
  // opening a line, or the same word before a particle, keeps its kana.
  ExpectRenderings({
      {u"minimise the window", u"minimise the window"},
      {u"itemise the list of files", u"itemise the list of files"},
      {u"minimise wo oshite", u"みにみせ を おして"},
      {u"mise wo miru", u"みせ を みる"},
      {u"sake wo nomu", u"さけ を のむ"},
      {u"kore ha GNU no purojekuto", u"これ は GNU の ぷろじぇくと"},
  });
}

TEST(PackagedListBehaviour, ACapitalisedNameWhoseRestReadsAsTinyWordsStaysWhole) {
  // A capitalised word's rest that reads only as one- or two-kana words ("pean" as ぺ and あん)
  // and any rest after an article ("The" of "Theodora") belong to the name, as does a capitalised
  // word spelled with a lone "c" that romaji never types ("Cosimo" as こしも). A particle, a
  // suru ending, a Japanese word of its own or a run of longer words after a name keeps its kana.
  ExpectRenderings({
      {u"the European keyboard", u"the European keyboard"},
      {u"Meet Starnei now", u"Meet Starnei now"},
      {u"Theodora was here", u"Theodora was here"},
      {u"Ask Theora", u"Ask Theora"},
      {u"the theodore file", u"the theodore file"},
      {u"Cosimo Rossi (2): fix the grid", u"Cosimo Rossi (2): fix the grid"},
      {u"Ask Lucano now", u"Ask Lucano now"},
      {u"kore ha Chikara desu", u"これ は Chikara です"},
      {u"Pythondame", u"Pythonだめ"},
      {u"Linuxnitsuite", u"Linuxについて"},
      {u"Dockerdesu", u"Dockerです"},
      {u"Dockerkore", u"Dockerこれ"},
      {u"Gitwosuru", u"Gitをする"},
      {u"Linuxkankyousettei", u"Linuxかんきょうせってい"},
      {u"Pythonkorewo tsukau", u"Pythonこれを つかう"},
  });
}

TEST(PackagedListBehaviour, AHyphenatedWordOfShortDictionaryWordsInAnEnglishSentenceStaysWhole) {
  // Pieces that are all dictionary words, one of them three letters or more, are one English
  // word inside an English sentence; a long vowel's "-" between romaji stays ー.
  ExpectRenderings({
      {u"It maps a one-to-one table", u"It maps a one-to-one table"},
      {u"Install the add-on now", u"Install the add-on now"},
      {u"It shows a pop-up menu", u"It shows a pop-up menu"},
      {u"The file is a no-to", u"The file is a のーと"},
      {u"It has a so-to mode", u"It has a そーと mode"},
      {u"kore ha no-to desu", u"これ は のーと です"},
  });
}

TEST(PackagedListBehaviour, BritishSpellingsAreEnglishWordsToo) {
  // Without a host spell checker the built-in list decides: "-ise", "-our", "-re" and "-ence"
  // spellings are English like their American forms, in an English line and after Japanese,
  // while a British variant that is an everyday Japanese word ("saki") stays kana.
  ExpectRenderings({
      {u"Initialisation of the colour map failed", u"Initialisation of the colour map failed"},
      {u"this fibre carries the signal", u"this fibre carries the signal"},
      {u"Your licence has expired", u"Your licence has expired"},
      {u"Finalise the organisation settings", u"Finalise the organisation settings"},
      {u"kono colour wo kaete", u"この colour を かえて"},
      {u"favourite no settei", u"favourite の せってい"},
      {u"initialise suru", u"initialise する"},
      {u"sakihodo no behaviour desu", u"さきほど の behaviour です"},
      {u"saki ni iku", u"さき に いく"},
      {u"kore ha saki desu", u"これ は さき です"},
  });
  const auto& words = BuiltInWordChecker::Shared();
  for (const char16_t* w : {u"colour", u"centre", u"analyse", u"catalogue", u"defence", u"organise", u"organize"})
    EXPECT_TRUE(words.IsWord(w)) << ToUtf8(w);
  EXPECT_FALSE(words.IsWord(u"saki"));
}
TEST(PackagedListBehaviour, AWordSplitIntoKanaAndLettersThatAreNoWordStaysAsTyped) {
  // A name whose letters read only in part ("zemarkauto" as ぜ, "mar" and かうと) is kept as
  // typed, after Japanese, at a line start and with a prefix; a known term with a particle or
  // a word glued to it, and romaji that reads whole, keep their kana.
  ExpectRenderings({
      {u"sono zemarkauto ha", u"その zemarkauto は"},
      {u"zemarkauto wo tsukau", u"zemarkauto を つかう"},
      {u"unzemarkauto suru", u"unzemarkauto する"},
      {u"Linuxnitsuite", u"Linuxについて"},
      {u"Pythondame", u"Pythonだめ"},
      {u"kyouhaiitenki", u"きょうはいいてんき"},
  });
}

TEST(PackagedListBehaviour, NamesJoinedByCommasThatNoRomajiReadsStayAsTyped) {
  // Program names listed with commas and no space keep their commas; romaji words joined by
  // a comma are Japanese with a 、, and so is a list with one romaji word in it.
  ExpectRenderings({
      {u"flimtor,grebnix wo tsukau", u"flimtor,grebnix を つかう"},
      {u"gunzip,bzip2 wo tsukau", u"gunzip,bzip2 を つかう"},
      {u"sore,kore", u"それ、これ"},
      {u"mata,dare", u"また、だれ"},
      {u"mikan,ringo wo kau", u"みかん、りんご を かう"},
      {u"kore,Linux", u"これ、Linux"},
  });
}
TEST(PackagedListBehaviour, APackageNameMarkedWithAPlusStaysAsTyped) {
  // A package tool takes "name+" as "install name": a name no romaji reads keeps its "+",
  // while a romaji word before a "+" is kana with a full-width sign.
  ExpectRenderings({
      {u"aptitude install flimtor+ tosuruto", u"aptitude install flimtor+ とすると"},
      {u"gtk3+ wo", u"gtk3+ を"},
      {u"ringo+", u"りんご＋"},
      {u"sore+kore", u"それ＋これ"},
  });
}

TEST(PackagedListBehaviour, NamesJoinedByStopsOrColonsAmongRomajiStayAsTyped) {
  // A service, a library or a device address typed among romaji keeps its stops and colons and
  // its letters; a stop after a word that reads, or romaji after the stop, ends a sentence.
  ExpectRenderings({
      {u"Zorbix.Flemt wo tsukau", u"Zorbix.Flemt を つかう"},
      {u"Quib.no API ha", u"Quib.no API は"},
      {u"libzork3.so.2 nomi", u"libzork3.so.2 のみ"},
      {u"pcx:0000.00.1f.0 mataha sato:00.00.00 adoresu", u"pcx:0000.00.1f.0 または sato:00.00.00 あどれす"},
      {u"hiritsu (n:4) wo settei", u"ひりつ (n:4) を せってい"},
      {u"trace-YYYY-MM-DD-HH:MM:SS.dat ni kaku", u"trace-YYYY-MM-DD-HH:MM:SS.dat に かく"},
      {u"kanousei.korede", u"かのうせい。これで"},
      {u"kore ha desu.Linux", u"これ は です。Linux"},
      {u"Zorbix.korede owari", u"ぞrびx。これで おわり"},
      {u"adoresu0:0:1.2 ga", u"あどれす0:0:1.2 が"},
  });
}

TEST(PackagedListBehaviour, ALiteralKeepsTheLettersTypedBeforeItsSign) {
  // "namd" reads as a mistyped なめ when the sign comes; a file name, a path or a host name
  // it turns out to open keeps its letters, while a full stop, a comma or romaji after the
  // stop keeps the fix.
  ExpectRenderings({
      {u"namd.conf wo", u"namd.conf を"},
      {u"teamd.conf", u"teamd.conf"},
      {u"namd.txt namd.c namd.Conf", u"namd.txt namd.c namd.Conf"},
      {u"namd/etc", u"namd/etc"},
      {u"namd.example.com", u"namd.example.com"},
      {u"kore namd.", u"これ なめ。"},
      {u"namd, kore", u"なめ、 これ"},
      {u"namd.kore", u"なめ。これ"},
  });
}

TEST(PackagedListBehaviour, NoRomajiSlipIsMendedInAWordTheDetectionKeepsAsTyped) {
  // Before a sign, a name or command the detection leaves as typed ("zawk", "ufname", a
  // quoted key) is no mistyped romaji; mistyped romaji whose fix reads as common Japanese
  // is still mended, as is a slip the detection reads as kana.
  ExpectRenderings({
      {u"zawk, or", u"zawk, or"},
      {u"ufname...", u"ufname..."},
      {u"u'teeder': true", u"u'teeder': true"},
      {u"dirs: show", u"dirs: show"},
      {u"watshi.", u"わたし。"},
      {u"watshiha,", u"わたしは、"},
  });
}

TEST(PackagedListBehaviour, ListedUnixCommandsReadAsRomajiStayWholeInEnglishAndJapanese) {
  // Commands whose letters read as romaji, wholly or up to a point ("unshare" うんしゃれ,
  // "zipinfo" じぴんふぉ, "infotocap" infoとcap), are not read after English, opening an
  // English line or before Japanese; "un", "to" and "shi" typed alone keep their kana.
  ExpectRenderings({
      {u"Run the shell with unshare:", u"Run the shell with unshare:"},
      {u"zipinfo lists the archive", u"zipinfo lists the archive"},
      {u"infotocap converts entries", u"infotocap converts entries"},
      {u"unshare de namespace wo tsukuru", u"unshare で namespace を つくる"},
      {u"zipinfo de naiyou wo miru", u"zipinfo で ないよう を みる"},
      {u"infotocap wo tsukau", u"infotocap を つかう"},
      {u"un to shi", u"うん と し"},
  });
}

TEST(PackagedListBehaviour, ToAfterAWordThatGovernsItIsEnglish) {
  // Adjectives and prepositions that take "to" ("equivalent to", "prior to") and "rename to",
  // as options and conversions are described, keep the English "to" also before a letter, a
  // capital or a word read as romaji; "to" joining names or Japanese words stays と.
  ExpectRenderings({
      {u"Equivalent to the -q option.", u"Equivalent to the -q option."},
      {u"equivalent to a", u"equivalent to a"},
      {u"Contrary to B entries", u"Contrary to B entries"},
      {u"prior to use", u"prior to use"},
      {u"Identical to y.", u"Identical to y."},
      {u"relative to the root", u"relative to the root"},
      {u"rename to b", u"rename to b"},
      {u"Linux to Windows", u"Linux と Windows"},
      {u"kore to sore", u"これ と それ"},
      {u"tomodachi to au", u"ともだち と あう"},
  });
}

TEST(PackagedListBehaviour, LettersOfAListOpeningALineStayAsTyped) {
  // A list or a table row of letters: a capital, a consonant or, after its comma, a short name
  // no romaji spells after a lone letter reads as no kana, so the letter opening the line was
  // typed as a letter, with its comma too. A vowel,
  // "n" or a Japanese word after it, or the letters later in a line, keep the kana.
  ExpectRenderings({
      {u"a b c d", u"a b c d"},
      {u"x, y", u"x, y"},
      {u"t, T", u"t, T"},
      {u"e, F", u"e, F"},
      {u"x, y, z", u"x, y, z"},
      {u"a, b, c, d", u"a, b, c, d"},
      {u"x, y, a", u"x, y、 あ"},
      {u"e, cfg", u"e, cfg"},
      {u"a, tsuki", u"あ、 つき"},
      {u"a A file with it", u"a A file with it"},
      {u"a, sou desu ka", u"あ、 そう です か"},
      {u"e? nani", u"え？ なに"},
      {u"o naka", u"お なか"},
      {u"ne, kore", u"ね、 これ"},
      {u"a, e", u"あ、 え"},
      {u"kore ha a b", u"これ は あ b"},
  });
}

TEST(PackagedListBehaviour, CommasOfALineOfNothingButLettersStayAsTyped) {
  // Short names listed with commas that read as no kana ("hb, vb, tb") open the line with
  // Japanese commas; a line that ends with nothing Japanese on it had its commas typed as
  // commas, and a name of the list whose reading is no Japanese ("amin") is typed as the names
  // before it. Kana anywhere on the line keeps the Japanese commas.
  ExpectRenderings({
      {u"hb, vb, tb", u"hb, vb, tb"},
      {u"dx, dy", u"dx, dy"},
      {u"k, PgUp or Ctrl-B", u"k, PgUp or Ctrl-B"},
      {u"z, zz", u"z, zz"},
      {u"xmin, amin, zmin", u"xmin, amin, zmin"},
      {u"xmin, amin", u"xmin, amin"},
      {u"x, y, a", u"x, y、 あ"},
      {u"kore, sore", u"これ、 それ"},
  });
}

TEST(PackagedListBehaviour, OneOrTwoLettersBeforeAColonOpeningAnEnglishLineAreALabel) {
  // A field's label opens a line of a legend with its colon; English after it shows the label
  // was typed as letters. Japanese after it, or a longer word, keep the kana.
  ExpectRenderings({
      {u"po: Part of speech category.", u"po: Part of speech category."},
      {u"ka: the key of the row", u"ka: the key of the row"},
      {u"e: nani", u"え: なに"},
      {u"rei: kore", u"れい: これ"},
      {u"obs: obsolete", u"obs: obsolete"},
      {u"uid: the user's number", u"uid: the user's number"},
      {u"rei: the value", u"れい: the value"},
      {u"obs: kore", u"おば: これ"},
  });
}

TEST(PackagedListBehaviour, ACommandOpeningALineBeforeAPlaceholderInCapitalsStaysAsTyped) {
  // A synopsis names a command and then what it takes in capitals; a command whose name reads
  // as kana stays a command there. A word that is no command, or Japanese after it, keep kana.
  ExpectRenderings({
      {u"du PATH", u"du PATH"},
      {u"su USER", u"su USER"},
      {u"man PAGE", u"man PAGE"},
      {u"ta PATH", u"た PATH"},
      {u"su wo nomu", u"す を のむ"},
  });
}

TEST(PackagedListBehaviour, AShortNameBeforeACommaOpeningAnEnglishLineKeepsItsLetters) {
  // A short name with its comma opening an English sentence ("url, just like") turns back to its
  // letters at the line's end, as it does without the comma; a Japanese word before the comma
  // opens a Japanese clause and keeps its kana ("kore, ").
  ExpectRenderings({
      {u"url, just like the object.", u"url, just like the object."},
      {u"qemu, as the manual says.", u"qemu, as the manual says."},
      {u"kore, just like the object.", u"これ、 just like the object."},
      {u"mata, the file is open.", u"また、 the file is open."},
      {u"url, kore ha", u"うろ、 これ は"},
  });
}

TEST(PackagedListBehaviour, ALowerCaseIBeforeACapitalisedWordIsTheLetterOfATableRow) {
  // "i" of an English line is the pronoun "I", but a table row names its option "i" and goes on
  // with a capital; "i" before a Japanese particle is kana.
  ExpectRenderings({
      {u"i Tells the compiler to show the list.", u"i Tells the compiler to show the list."},
      {u"i think so.", u"I think so."},
      {u"i ga itai", u"い が いたい"},
  });
}

TEST(PackagedListBehaviour, AShortWordOpeningAnEnglishLineNamesWhatTheLineDescribes) {
  // A row of a table or a command line opens with the short name of an option, a field or a
  // command shown as kana; an English rest of the line, with a small-letter English word, turns
  // it back to its letters at the line's end. Kana after it, a lone name or no English word of
  // prose after it, and a word going before a noun keep the kana.
  ExpectRenderings({
      {u"make ps after the build", u"make ps after the build"},
      {u"min Specify the minimum", u"min Specify the minimum"},
      {u"esa Exhaustive walk of the tree.", u"esa Exhaustive walk of the tree."},
      {u"no Keep the old value.", u"no Keep the old value."},
      {u"kore su -c ls", u"これ su -c ls"},
      {u"make no riyuu", u"まけ の りゆう"},
      {u"min na de iku", u"みん な で いく"},
      {u"do ko ni aru", u"ど こ に ある"},
      {u"i ku yo", u"い く よ"},
      {u"mono Linux", u"もの Linux"},
      {u"sei Linux Kernel", u"せい Linux Kernel"},
      {u"kono file system", u"この file system"},
  });
}

TEST(PackagedListBehaviour, AShortNameOpeningALineBeforeATitleOneWordOrALabelsProseIsTyped) {
  // A row of a menu or an option table opens with a short name shown as kana: before a title of
  // capitalised words, before one English word when the name reads as no Japanese word or is a
  // key the word opens with, or as a label with its colon before English prose, it goes back to
  // its letters at the line's end. A Japanese word before a title, one English word or prose
  // after its colon, a gloss in brackets and a label before one word or Japanese keep the kana.
  ExpectRenderings({
      {u"on Show Hidden Files", u"on Show Hidden Files"},
      {u"in Show Hidden Files", u"in Show Hidden Files"},
      {u"foo queue", u"foo queue"},
      {u"fifo buffers", u"fifo buffers"},
      {u"di Display", u"di Display"},
      {u"fi Filter", u"fi Filter"},
      {u"rena: missing operand after the name", u"rena: missing operand after the name"},
      {u"fuzo: cannot open the file", u"fuzo: cannot open the file"},
      {u"kore New Tab", u"これ New Tab"},
      {u"sora Blue Sky", u"そら Blue Sky"},
      {u"ao Show Hidden Files", u"あお Show Hidden Files"},
      {u"yosan (Show Hidden Files)", u"よさん (Show Hidden Files)"},
      {u"kioku block", u"きおく block"},
      {u"rei: optional", u"れい: optional"},
      {u"sado: cannot open the file", u"さど: cannot open the file"},
      {u"rei: kore ha", u"れい: これ は"},
  });
}

TEST(PackagedListBehaviour, AShortNameOpeningALineAndRecurringInItsEnglishDescriptionIsTyped) {
  // A row of an option table names its option first and again in its English description. A
  // copy the prose kept as typed shows the opening kana was the name; copies shown as kana go
  // back with it once the rest describes a name. Japanese words or particles on the line, a
  // copy after a name alone, and a repeat with no English keep the kana.
  ExpectRenderings({
      {u"il 3 Use of the il macro with no matching block.", u"il 3 Use of the il macro with no matching block."},
      {u"fu Set filter fu.", u"fu Set filter fu."},
      {u"ne Set the ne option for new files.", u"ne Set the ne option for new files."},
      {u"ri Use the ri mode before any output.", u"ri Use the ri mode before any output."},
      {u"min Use the min value of all inputs.", u"min Use the min value of all inputs."},
      {u"yama Set the yama value.", u"yama Set the yama value."},
      {u"hoge hoge lookup", u"hoge hoge lookup"},
      {u"sore Linux sore", u"それ Linux sore"},
      {u"sore ha sore", u"それ は それ"},
      {u"mu wo mu ni suru", u"む を む に する"},
      {u"mu kore mu.", u"む これ む。"},
      {u"min na min", u"みん な みん"},
      {u"hana Linux hana de", u"はな Linux はな で"},
      {u"ne ne", u"ね ね"},
      {u"kore ha", u"これ は"},
      {u"a, i, u", u"あ、 い、 う"},
  });
}

TEST(PackagedListBehaviour, AShortLineOfNamesAndEnglishWordsIsTypedAtItsEnd) {
  // A manual page lists names with a word or two of what they are; a name shown as kana in such
  // a line of ASCII goes back to its letters at the line's end: an English word, two run
  // together, letters read as no Japanese word, or a short reading beside a known English word.
  // Japanese words (a common one however short), loanwords typed as romaji, particles, verb
  // endings, a short reading after a capitalised name and a particle glued to romaji keep the kana.
  ExpectRenderings({
      {u"parse re", u"parse re"},
      {u"sort or co", u"sort or co"},
      {u"getsize size", u"getsize size"},
      {u"funshare block count", u"funshare block count"},
      {u"use bigint;", u"use bigint;"},
      {u"kernel settei", u"kernel せってい"},
      {u"printer debaisu", u"printer でばいす"},
      {u"file no namae", u"file の なまえ"},
      {u"server ni", u"server に"},
      {u"print ta", u"print た"},
      {u"disk ue", u"disk うえ"},
      {u"window iro", u"window いろ"},
      {u"by Tux Penguin ta", u"by Tux Penguin た"},
      {u"echo nofairu", u"echo のふぁいる"},
      {u"kore ha pen desu", u"これ は ぺん です"},
      {u"sake wo nomu", u"さけ を のむ"},
      {u"arigatou", u"ありがとう"},
  });
}

TEST(PackagedListBehaviour, ValuesListedAfterAnEnglishLabelStayAsTyped) {
  // The values of a comma list after an English word and its colon are literals: each one with
  // its comma and the last at the line's end keep their letters where they read as romaji. A
  // Japanese label, a value without its comma inside the line and an English sentence after the
  // colon go on as before.
  ExpectRenderings({
      {u"Choices are: mono, gray, grayalpha, rgb", u"Choices are: mono, gray, grayalpha, rgb"},
      {u"Values: auto, none, kana", u"Values: auto, none, kana"},
      {u"Known kinds: tun, tap (bridged), mono.", u"Known kinds: tun, tap (bridged), mono."},
      {u"rei: sakura, ume", u"れい: さくら、 うめ"},
  });
}

TEST(PackagedListBehaviour, AMemberOfACommaListShownAsKanaBesideNamesIsTypedAtItsEnd) {
  // A list of English words and literal names, its members joined by their commas or by commas
  // typed apart in Japanese text, and the last perhaps by "and" or "oyobi": a member shown as
  // kana beside as many members kept as typed is one more name at the line's end, a short one
  // even where it reads as a Japanese word. Lists all of kana, lists with more kana members
  // than typed ones, long Japanese words and a word opening the line before its comma keep
  // their kana; amid Japanese a longer member keeps it unless it reads as no Japanese at all.
  ExpectRenderings({
      {u"mount, umount, sen", u"mount, umount, sen"},
      {u"cut, paste, yank or kiri", u"cut, paste, yank or kiri"},
      {u"Formats are png, jpeg and mon.", u"Formats are png, jpeg and mon."},
      {u"chown, chmod, mame", u"chown, chmod, mame"},
      {u"zsh , fish oyobi rin nado", u"zsh 、 fish および rin など"},
      {u"shiyoukanouna json , yaml oyobi te desu", u"しようかのうな json 、 yaml および te です"},
      {u"sorezore ext4 , xfs , nan oyobi btrfs wo sapo-to",
       u"それぞれ ext4 、 xfs 、 nan および btrfs を さぽーと"},
      {u"ringo, mikan, banana", u"りんご、 みかん、 ばなな"},
      {u"tadashi, XYZ", u"ただし、 XYZ"},
      {u"kore, sore, are", u"これ、 それ、 あれ"},
      {u"fast, kantan, anzen", u"fast, かんたん、 あんぜん"},
      {u"server, client, kaisha", u"server, client, かいしゃ"},
      {u"Linux , Windows , sonota", u"Linux 、 Windows 、 そのた"},
      {u"Linux , macOS oyobi sonota", u"Linux 、 macOS および そのた"},
      {u"ringo , mikan oyobi apple", u"りんご 、 みかん および apple"},
  });
}

TEST(PackagedListBehaviour, AShortQuestionOfAnEnglishLineStaysAsTyped) {
  // A word right before its question mark in a line of English keeps its letters and the mark;
  // a particle or sentence ending asks in Japanese, and so does a word after Japanese or after
  // a name alone.
  ExpectRenderings({
      {u"years?, yea?", u"years?, yea?"},
      {u"Which of the two, mono?", u"Which of the two, mono?"},
      {u"the echo reply (gnip?) goes back", u"the echo reply (gnip?) goes back"},
      {u"Linux ka?", u"Linux か？"},
      {u"Linux nani?", u"Linux なに？"},
      {u"kore ha nani?", u"これ は なに？"},
  });
}

TEST(PackagedListBehaviour, MarksAfterABracketQuoteOrManualReferenceOfEnglishStayAscii) {
  // A comma or full stop right after a closing bracket or quote ends English in a line that is
  // English so far (a number inside, a manual reference written with a space) and inside an
  // English sentence, also where the word before the closer reads as kana; a regular
  // expression's option group stays as typed. Japanese in the line or in the brackets keeps
  // the full-width marks.
  ExpectRenderings({
      {u"Since release 3 (June 2011), the tool works.", u"Since release 3 (June 2011), the tool works."},
      {u"grep (1).", u"grep (1)."},
      {u"grep (1), sed (1).", u"grep (1), sed (1)."},
      {u"The list of values (alpha, beta, kore).", u"The list of values (alpha, beta, これ)."},
      {u"The list of values (alpha, beta, uri).", u"The list of values (alpha, beta, uri)."},
      {u"Empty means \"no kore\".)", u"Empty means \"no これ\".)"},
      {u"Use (?ims) for caseless matching.", u"Use (?ims) for caseless matching."},
      {u"kore ha (1). sore", u"これ は (1)。 それ"},
      {u"kore ha grep (1). sore", u"これ は grep (1)。 それ"},
      {u"(kore), sore", u"(これ)、 それ"},
      {u"sono (May) ha, kore", u"その (May) は、 これ"},
      {u"watashiha (2002), sorekara", u"わたしは (2002)、 それから"},
      {u"kore (?ima) desu", u"これ (？いま) です"},
  });
}

TEST(PackagedListBehaviour, ALetterAndADashBeforeALaterLetterIsARangeOfLetters) {
  // "a-" reads as あー, but a lone later letter of the same case after it that reads as no kana
  // closes a range of letters. A vowel, a Japanese word or an earlier letter after it keep the
  // long vowel.
  ExpectRenderings({
      {u"kono tool ha a- f wotsukau", u"この tool は a- f をつかう"},
      {u"moji ha A- Z dake", u"もじ は A- Z だけ"},
      {u"kore ha a- s, A- Z", u"これ は a- s, A- Z"},
      {u"kore ha a- sou", u"これ は あー そう"},
      {u"e- to", u"えー と"},
      {u"a- u", u"あー う"},
      {u"kore ha o- b", u"これ は おー b"},
  });
}

TEST(PackagedListBehaviour, AParticleTypedAsEnglishBetweenTermsOfAJapaneseLineIsTheParticle) {
  // A term after the particle may be two words: Japanese after them shows the particle joined
  // two terms. At the line's end a Japanese word before the first term does. English lines,
  // and a line opening with English before the particle, keep the word.
  ExpectRenderings({
      {u"kono tool ha curl no connection timeout wotsukau", u"この tool は curl の connection timeout をつかう"},
      {u"Paul Vixie to Roger Thomas niyotte kakareta", u"Paul Vixie と Roger Thomas によって かかれた"},
      {u"settei ha latency to throughput", u"せってい は latency と throughput"},
      {u"kanarazu default no value", u"かならず default の value"},
      {u"There is no open file descriptor left", u"There is no open file descriptor left"},
      {u"This is the difference to the original", u"This is the difference to the original"},
      {u"Set no value", u"Set no value"},
      {u"choose to overwrite", u"choose to overwrite"},
      {u"kore ha 2 to 3", u"これ は 2 と 3"},
  });
}

TEST(PackagedListBehaviour, AnExtensionOrHiddenFileInBracketsKeepsItsDot) {
  // A dot opening a word right after an opening bracket names an extension or a hidden file,
  // listed or not, as it does after a space; a full stop typed after its word stays 。.
  ExpectRenderings({
      {u"ZIP a-kaibu (.zip)", u"ZIP あーかいぶ (.zip)"},
      {u"asshuku fairu (.cmx) wo hiraku", u"あっしゅく ふぁいる (.cmx) を ひらく"},
      {u"a-kaibu (.tar.xz)", u"あーかいぶ (.tar.xz)"},
      {u"renrakusaki fairu (.csv, .tab)", u"れんらくさき ふぁいる (.csv, .tab)"},
      {u"settei (.bashrc) wo yomu", u"せってい (.bashrc) を よむ"},
      {u"(sore. kore)", u"(それ。 これ)"},
  });
}

TEST(PackagedListBehaviour, ModifiersWithTheirPlusAndCapitalsJoinedByAPlusStayAsTyped) {
  // A modifier with its "+" before an action written apart ("Ctrl+ kurikku"), and capitals
  // joined by "+" ("DVD+RW"), keep their letters and the ASCII sign; romaji before a "+" is kana.
  ExpectRenderings({
      {u"Ctrl+ kurikku de sentaku", u"Ctrl+ くりっく で せんたく"},
      {u"Alt+ mausuhoi-ru", u"Alt+ まうすほいーる"},
      {u"Ctrl+Shift+ doraggu", u"Ctrl+Shift+ どらっぐ"},
      {u"DVD+RW he kakikomu", u"DVD+RW へ かきこむ"},
      {u"DVD+R 2 sou", u"DVD+R 2 そう"},
      {u"GTK+ no ba-jon", u"GTK+ の ばーじょん"},
  });
}

TEST(PackagedListBehaviour, ANumberWithAMinusOrGluedMillimetresStaysAsTyped) {
  // A "-" opening a number is a minus sign, in brackets and before a unit in capitals; "mm"
  // glued to a number is millimetres. A long vowel's "-" after kana before a number stays ー.
  ExpectRenderings({
      {u"kotei (-1) deha", u"こてい (-1) では"},
      {u"kuro ha -8.00EV desu", u"くろ は -8.00EV です"},
      {u"shouten kyori 300mm no renzu", u"しょうてん きょり 300mm の れんず"},
      {u"haba 2.5mm no ichi", u"はば 2.5mm の いち"},
      {u"ki-10 wo osu", u"きー10 を おす"},
  });
}

TEST(PackagedListBehaviour, RomajiGluedToAMeasurementReadsAsKanaBeforeIt) {
  // A particle or word typed straight onto a number with its unit is still romaji; the number
  // and the unit stay as typed, whatever the unit's case. A name before digits is left alone.
  ExpectRenderings({
      {u"atsusa ha1.5mm desu", u"あつさ は1.5mm です"},
      {u"ana kara1.2mm hanareru", u"あな から1.2mm はなれる"},
      {u"hyoujunnno100mm renzu", u"ひょうじゅんの100mm れんず"},
      {u"memori ha4GB desu", u"めもり は4GB です"},
      {u"kyori ha20km desu", u"きょり は20km です"},
      {u"tekitouna48kHz no oto", u"てきとうな48kHz の おと"},
      {u"memori- ga512MB hitsuyou", u"めもりー が512MB ひつよう"},
      {u"shuuhasuu ha44.1kHz desu", u"しゅうはすう は44.1kHz です"},
      {u"nagasa ha3-5cm gurai", u"ながさ は3-5cm ぐらい"},
      {u"utf8mb4 wo tsukau", u"utf8mb4 を つかう"},
  });
}

TEST(PackagedListBehaviour, AnEmulatorReadAsRomajiStaysWhole) {
  // "qemu" reads as くぇむ, yet names the emulator wherever it is typed.
  ExpectRenderings({
      {u"sono qemu ha NBD wo sapo-to shimasen", u"その qemu は NBD を さぽーと しません"},
      {u"qemu ga fusei na jikoku wo kaeshita", u"qemu が ふせい な じこく を かえした"},
  });
}

TEST(PackagedListBehaviour, NoHyphenatedEnglishWordOpensAfterALongVowelsMark) {
  // "re-do" and "re-" before an English word are English on their own, but after a long
  // vowel's "-" the word goes on as romaji.
  ExpectRenderings({
      {u"deinta-re-sumo-do wo kirikaeru", u"でいんたーれーすもーど を きりかえる"},
      {u"ta-re-do", u"たーれーど"},
      {u"supi-do-re-do", u"すぴーどーれーど"},
      {u"re-do wo suru", u"re-do を する"},
      {u"x-ray kensa", u"x-ray けんさ"},
  });
}

TEST(PackagedListBehaviour, NameOrHyphenatedWordAfterEnglishIsNotCutIntoKana) {
  ExpectRenderings({
      // A capitalised word amid English is one name as typed.
      {u"the Brandenstein group", u"the Brandenstein group"},
      {u"the Lorenzano team", u"the Lorenzano team"},
      // A tail joined by a hyphen to letters kept as typed goes with them.
      {u"the TarNode-based layout", u"the TarNode-based layout"},
      {u"check the hostRecord-entries first", u"check the hostRecord-entries first"},
      // A known name with its particle after English, keywords before romaji and names after
      // Japanese stay read as Japanese.
      {u"Docker Composewo tsukau", u"Docker Composeを つかう"},
      {u"SHOW TABLEkomandowotsukau", u"SHOW TABLEこまんどをつかう"},
      {u"nihongo de Tokyoni ikimasu", u"にほんご で Tokyoni いきます"},
  });
}


TEST(PackagedListBehaviour, ALoanwordTypedAsRomajiAfterEnglishNamesKeepsItsKana) {
  // Four syllables or more, one of them only katakana is typed with (fe, a small っ), and no
  // English word: a loanword, also where the words before it make an English sentence. English
  // words and names that read as romaji stay as typed.
  ExpectRenderings({
      {u"Audio Unit efekuto", u"Audio Unit えふぇくと"},
      {u"Mail Server efekuto", u"Mail Server えふぇくと"},
      {u"Audio Unit guriddo", u"Audio Unit ぐりっど"},
      {u"LaTeX latex guriddo beamer", u"LaTeX latex ぐりっど beamer"},
      {u"the motto of the team", u"the motto of the team"},
      {u"install the fedora package", u"install the fedora package"},
      {u"use the lotto numbers", u"use the lotto numbers"},
      {u"the spaghetti code", u"the spaghetti code"},
      {u"the ubuntu server", u"the ubuntu server"},
      {u"Mail Server effort", u"Mail Server effort"},
      {u"I like sake and sushi", u"I like sake and sushi"},
      {u"a tsunami warning was issued", u"a tsunami warning was issued"},
      {u"the origami paper is folded", u"the origami paper is folded"},
      {u"learn karate at the dojo", u"learn karate at the dojo"},
  });
}

TEST(PackagedListBehaviour, ALongVowelWordAfterEnglishNamesIsKanaWhenItsReadingIsOneWord) {
  // Its pieces are English spell words ("chi", "mu"), but with the "-" as ー the whole is one
  // Japanese word. Hyphenated English words whose reading is no word stay as typed.
  ExpectRenderings({
      {u"Claws Mail chi-mu", u"Claws Mail ちーむ"},
      {u"Git Hub chi-mu desu", u"Git Hub ちーむ です"},
      {u"the hi-fi system", u"the hi-fi system"},
      {u"a kana input method", u"a kana input method"},
      {u"the sushi bar is open", u"the sushi bar is open"},
  });
}

}  // namespace
}  // namespace vastrel
