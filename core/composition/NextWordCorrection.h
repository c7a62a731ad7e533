// Which committed words the next word may show were meant as English, and which next words
// show it: the session's correction of its previous commits and the judge's line replay ask
// the same questions, so a line is rewritten the same way in either.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

class CompositionDetector;

// The letters of a word typed with brackets or punctuation around it ("(do", "subject,").
std::u16string_view LettersInPunctuation(std::u16string_view raw);
// A committed word the next word may show was meant as English: an ambiguous word, also in
// brackets or before punctuation.
bool IsCorrectableWord(const CompositionDetector& detector, std::u16string_view raw);
// A word of letters shown as a kana head and an English tail ("manpage" as "まんpage"): opening
// a line, it was all English once the next words show an English line.
bool IsCutIntoKanaAndLetters(std::u16string_view raw, std::u16string_view shown);
// A known English word of lower-case letters, or one spelled as romaji never is ("gaussian"),
// shown wholly as kana ("minimise" as みにみせ) whose reading is no Japanese word: opening a
// line, it was English once the next words show an English line. False when IsJapaneseWord is
// unbound.
bool IsEnglishWordReadAsKana(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view shown);
// A lone syllable or pair of letters after English that reads as no Japanese word ("ri", "di"):
// a name or code of the English text once an English word follows it.
bool IsUnreadShortTokenAfterEnglish(const CompositionDetector& detector, std::u16string_view raw, bool afterEnglish);
// A word inside an English sentence whose reading is only a run of short Japanese words with no
// particle ("min" as み and ん, "cubin"), or a pair of letters that is no particle or sentence
// ending ("ri", "ie"): a term of the sentence once an English word follows it. After a number
// or a term alone ("32 bittochi") it may be Japanese before a name.
// `kanaInEnglishSentence`: the word was committed as kana inside an English sentence.
bool IsTermOfAnEnglishSentence(const CompositionDetector& detector, std::u16string_view raw,
                               bool kanaInEnglishSentence);
// A word of small letters committed as kana inside an English sentence that is a known English
// word (of either tier), or whose reading is no Japanese word or phrase ("times (atime, mtime",
// also of three letters: "in oci format", "are ini files"): a term of the sentence once a
// plainly English word follows it; before a Japanese word it stays kana.
bool IsKnownWordOfAnEnglishSentence(const CompositionDetector& detector, std::u16string_view raw,
                                    bool kanaInEnglishSentence);
// A word of small letters committed as kana right after the article "a" of an English sentence
// ("creates a mono window"): "a" may be あ before Japanese, so the word is kept as kana, and an
// English word after it shows it was the article's noun. `precedingWord` is the word before it,
// lower-cased.
bool IsWordAfterTheArticle(std::u16string_view raw, bool kanaInEnglishSentence,
                           const std::optional<std::u16string>& precedingWord);
// What the text before a word committed as kana shows of English around it.
struct EnglishBefore {
  bool KanaAfterEnglish = false;  // the word was committed as kana right after English
  bool Sentence = false;          // that English is a sentence so far
  bool AsciiLine = false;         // the line so far holds no Japanese
  std::u16string_view Text;       // the text before it
};
// A longer word that reads as romaji is a Japanese part typed in one go ("fairumataha").
constexpr size_t LongestWordAmidEnglishProse = 10;
// A word of small letters committed as kana in a line of no Japanese right after a small-letter
// word of an English sentence ("the oci config", "is neato,", "legacy tun module"), or right
// after an article or a preposition ("the abi of"), however its letters read ("abi" as あび,
// "neato" as ね and あと), or after any English word of the line when it is spelled as romaji
// never is ("cellular authentiation"): a word of the English once a plainly English word follows it. A
// particle after it ("the abi ha") or Japanese before it ("sono abi") keeps its kana, and so do
// a word after a particle ("the kernel no settei") and words around a particle ("korewomiru").
bool IsWordAmidEnglishProse(const CompositionDetector& detector, std::u16string_view raw, const EnglishBefore& before);
// The article "a" opening a line, kept as kana, stays open across a word of small letters
// committed as kana after it ("a firehose" as あ ふぃれほせ): only the word after that shows
// whether the line was English ("a firehose of events") or Japanese. A particle, words around a
// particle and a long romaji run after the article are read as Japanese already.
bool ArticleOpenAcrossWord(const CompositionDetector& detector, std::u16string_view open, bool openEnglish,
                           bool opensLine, std::u16string_view raw, bool english);
// A hyphenated word of dictionary words committed as kana after English ("A use-case" shown as
// うせーかせ), where no sentence yet kept it whole: English once an English word follows.
bool IsHyphenatedWordAfterEnglish(const CompositionDetector& detector, std::u16string_view raw, bool kanaAfterEnglish);
// A word of both the English and the Japanese lists ("mono", "aka") committed as English after
// English, then a particle ("the mono wo kau"): a Japanese noun typed amid English, so it goes
// back to its kana as it would after Japanese. `next` is the word after it.
bool IsJapaneseWordBeforeItsParticle(const CompositionDetector& detector, std::u16string_view raw,
                                     std::u16string_view next);
// A term that reads as romaji ("uri", "io", "numa"): a listed technical term, or an English
// word of the English list that is no Japanese word (neither of Japanese origin, nor listed,
// nor common Japanese: "sake" and "mono" are not).
bool IsTermReadAsRomaji(const CompositionDetector& detector, std::u16string_view raw);
// A word of small letters committed as kana, typed apart, before a Japanese word that opens
// with a particle glued to more ("uri wosettoshimasu", "name gaarimasen"): a Japanese noun
// is typed with its particle ("namaega"), so a term standing apart before the particle was
// typed as the term. Only terms (IsTermReadAsRomaji) of two letters or more turn, and a
// particle typed alone ("uri ga nai", "sake wo nomu") shows nouns typed apart from their
// particles: those keep their kana. `next` is the word after it, committed as Japanese.
bool IsTermTypedApartBeforeAParticle(const CompositionDetector& detector, std::u16string_view raw,
                                     std::u16string_view next);
// A term (IsTermReadAsRomaji) committed as kana, typed apart after a Japanese run that ends
// with its particle ("boryu-muno name yousogaarimasen") and before more Japanese: each
// Japanese part is typed as one run, so the word standing apart between them was the term.
// `shownBefore` is the text shown before the term; a particle typed alone before it
// ("kuruma no iro ga") or after it keeps the kana. `next` is the word after it, committed as
// Japanese.
bool IsTermTypedApartAfterAParticle(const CompositionDetector& detector, std::u16string_view shownBefore,
                                    std::u16string_view raw, std::u16string_view next);
// A known English word of small letters ending the line, shown as kana inside an English
// sentence ("from the remote site" as して): no word after it can show which it was, so the
// sentence does. Particles stay kana ("Linux no"), and so do short words ("It works ne").
bool IsEnglishWordEndingAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                      bool kanaInEnglishSentence);
// The last word of a line, shown as kana, after words all left as typed, each a plainly English
// word or a literal and one at least an English word ("Therefore, in", "dev tun", "use autodie;"):
// no word after it can show it was English, so the line does. An English function word goes
// back to its letters, and so do letters whose reading is no Japanese word; a reading that is
// a word ("settei", "site"), a particle or a sentence ending keeps its kana, and so does a word
// after a term that is no English word ("nano tekisuto"). `before` is the text before it.
bool IsTrailingWordOfAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                   std::u16string_view before);
// A value of a comma list after an English word and a colon ("Choices are: mono, gray",
// "Values: auto, none, kana"): an item with its comma, or the last one after such items at
// the line's end (`lineEnd`), is a literal value left as typed, also where it reads as romaji.
// `before` is the text before it; a Japanese label ("rei: sakura, ume") keeps the kana.
bool IsValueListedAfterEnglish(const CompositionDetector& detector, std::u16string_view raw,
                               std::u16string_view before, bool lineEnd);
// An item of a comma list of short names of small letters opening the line without a label
// ("ymin, umin, vmin"): a word with its comma, or the last one at the line's end (`lineEnd`),
// whose reading is no Japanese is a name as typed, as every item before it was. `before` is
// the text before it; a particle or a Japanese word ("a, sou") keeps its kana.
bool IsItemOfACommaListOpeningTheLine(const CompositionDetector& detector, std::u16string_view raw,
                                      std::u16string_view before, bool lineEnd);
// A short question or fragment of an English line: a word of small letters right before its
// question mark ("years?, yea?", "(gnip?)") in a line of ASCII so far (`before`) that holds a
// small-letter English word. A particle or sentence ending asks in Japanese ("Linux ka?") and
// keeps its kana.
bool IsQuestionOfAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                               std::u16string_view before);
// "no" or "to" ending the line, also before a label's colon, shown as its particle after
// English prose ("Command no", "Default is the same as no", "Pipe to:"): a Japanese particle
// is followed by more of its line, and no
// word after it can show the particle was English. After a name ("Linux no") it stays.
// `before` is the text before it.
bool IsParticleEndingAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                   std::u16string_view before);
// At the line's end: where "to", shown as と after one capitalised common word opening the line,
// stands in `text`, the line so far, when every word after it was committed as typed and the
// last, `raw`, is a small-letter English word ("Path to OCI config file", "File to open:",
// "Time to live"): a
// Japanese line joining terms with と goes on with a particle or Japanese ("Server to IP
// address wo"), and no word after the line's end can show it was English.
std::optional<size_t> ToOfAnEnglishLineAtItsEnd(const CompositionDetector& detector, std::u16string_view text,
                                                std::u16string_view raw, bool english);
// At the line's end: where "no" or "to", committed as typed (or as its kana) between two terms
// of letters, stands in `text`, the line so far, when the first term follows a Japanese word and the last
// word, `raw`, is the second, a small-letter English word ("iminonai precedence to
// associativity"): English prose does not open with Japanese before its first term, so the
// particle joined two terms of a Japanese line.
std::optional<size_t> ParticleOfAJapaneseLineAtItsEnd(const CompositionDetector& detector, std::u16string_view text,
                                                      std::u16string_view raw, bool english);
// At the line's end: the particles "to" and "no" shown as と and の in `text`, the line so far,
// when the line turned out English: every other word was committed as typed, each particle
// follows an English word that is no name ("Connect to", "reads no"; "vim no config." stays),
// and the line ends as English only does: with a full stop or a colon, with a small-letter
// English word no Japanese line makes a term of ("talks to SMTP or LMTP servers"), or with an
// English verb right after "to" (`raw`, the last word, read as romaji: "Nothing to do",
// "Editor to use."). Japanese words anywhere on the line keep the particles ("Server to IP
// address wo settei"). `At` holds where each particle's kana stands in `text`;
// `LastAsTyped` says the last word goes back to what was typed.
struct ParticlesOfAnEnglishLine {
  std::vector<size_t> At;
  bool LastAsTyped = false;
};
std::optional<ParticlesOfAnEnglishLine> ParticlesOfAnEnglishLineAtItsEnd(const CompositionDetector& detector,
                                                                         std::u16string_view text,
                                                                         std::u16string_view raw, bool english);
// At the line's end: where the commas shown as 、 stand in `text`, the line so far, when the
// line, with `last`, its last word as shown, holds nothing else but ASCII and each such comma
// follows letters or digits kept as typed ("fg、 bg、 ag" for "fg, bg, ag"): with no Japanese
// on the line the list was no Japanese text, and its commas are as typed. Empty otherwise.
std::vector<size_t> CommasOfAnAsciiLineAtItsEnd(std::u16string_view text, std::u16string_view last);
// `text` with each comma at `at` written as typed, a space put after one glued to the word
// after it or ending `text`.
std::u16string WithCommasAsTyped(std::u16string_view text, const std::vector<size_t>& at);
// `text` with each particle at `at` written as typed ("to", "no"), a space put after one glued
// to the word after it or ending `text`.
std::u16string WithParticlesAsTyped(std::u16string_view text, const std::vector<size_t>& at);
// At the line's end: whether a lone small letter opening it, shown as kana, named a field or an
// option of a table row ("u union name", "u Deprecated."), `rest` being all the words after it,
// each committed as English. One name alone may follow a Japanese letter ("u Linux"); "i" is
// the pronoun. So is the article or a short English word opening the line before a name when
// the line ends with a definitely English word ("a PDF file", "in CSV format"), which Japanese
// after the name would not.
bool IsLetterOpeningAnEnglishLine(const CompositionDetector& detector, std::u16string_view letter,
                                  const std::vector<std::u16string_view>& rest);
// At the line's end: whether a short word of small letters opening it, shown as kana, named
// the option, field or command the rest of the line describes or uses ("min Set the minimum
// value.", "esa Exhaustive search algorithm.", "make ps after the build"), `rest` being the
// line's text after it with every word committed as typed. The rest holds two words or more,
// one a small-letter English word of prose that no Japanese line puts after its opening word
// without a particle ("make no riyuu" keeps its kana); a command's arguments ("kore su -c
// ls") are no prose. Two capitalised common words of a title after an English function word or
// a name that reads as no Japanese ("on Enable Channel Coupling"; "kore New Tab" keeps its
// kana) show it too, and so does one English word alone after a name that reads as no
// Japanese word or a key letter or two the word opens with ("fifo pipes", "di Dialogue"). A
// name with its colon ("ansi: keep ANSI codes") needs the prose and a reading that is no
// Japanese word ("rei: the value" keeps its kana).
bool IsNameOpeningAnEnglishLine(const CompositionDetector& detector, std::u16string_view opener,
                                std::u16string_view rest);
// At the line's end: `shown`, the line as shown, with a short word of small letters opening it,
// shown as kana, and its later copies written as typed, where the same letters recur in the
// line and every other word went in as typed ("el 16 Use of the el request", "mu Set filter
// mu."): a row names its option again in its description. A copy kept as typed shows the
// letters were the name; copies all shown as kana need an English rest that describes a name.
// A Japanese word or a particle anywhere keeps the kana. `typed` and `shown` hold the same
// words, one space between each; nothing when no word goes back.
std::optional<std::u16string> LineWithRepeatedOpeningNameAsTyped(const CompositionDetector& detector,
                                                                 std::u16string_view typed, std::u16string_view shown);
// At the line's end: `shown`, the line as shown, with each lone letter shown as kana one word
// away from another lone letter, with a word shown as kana between them, or joined to one by its
// comma ("a, b"), written as typed ("a to b no", "o to p ha", "a channeru to b channeru"): in a line holding Japanese a
// letter paired so is a name, and "made" as typed after a name that "kara" opened a range to
// is the particle ("~a kara ~a made"). A letter alone ("e, sou desu ka") or right before
// another ("kore ha a b") keeps its kana, and
// a line with nothing shown as kana but the letters and their joiners may be English
// ("a to b"). `typed` and `shown` hold the same words, one space between each; nothing when
// no word changes.
std::optional<std::u16string> LineWithLetterNamesAsTyped(const CompositionDetector& detector,
                                                         std::u16string_view typed, std::u16string_view shown);
// At the line's end: `typed`, the line as typed, where a short line of nothing but ASCII, as a
// manual page lists names, was shown with kana (`shown`) only for names ("getsize size",
// "use bigint;", "parse re"): every word shown as typed is no particle, one at least of small
// letters, and every word shown as kana an English word, two run together, letters read as no
// Japanese word, or a short reading beside a known English word or a function word and after
// no capitalised name. Particles, sentence and verb endings, listed Japanese words, loanwords
// typed as romaji ("printer debaisu") and Japanese readings ("kernel settei") keep the kana.
// `typed` and `shown` hold the same words, one space between each; nothing when no word goes back.
std::optional<std::u16string> NameLineAsTyped(const CompositionDetector& detector, std::u16string_view typed,
                                              std::u16string_view shown);
// At the line's end: `shown`, the line as shown, with each member of a comma list shown as kana
// written as typed where the list's members kept as typed are at least as many and every member
// is one word ("infinite, nan, isnan", "bool , double , int oyobi uint"): beside English words
// and literal names the letters name one more. A member that may be Japanese (a particle, a
// listed or common Japanese word, a loanword typed as romaji) keeps the whole list's kana, and a
// list all of kana ("ringo, mikan, banana") stays. `typed` and `shown` hold the same words, one
// space between each; nothing when no word goes back.
std::optional<std::u16string> ListMembersAsTyped(const CompositionDetector& detector, std::u16string_view typed,
                                                 std::u16string_view shown);
// How a word of a run turned English is written, `next` being the word after it: "i" is the
// pronoun "I", but before a capitalised word ("i Tells the compiler") it names the option of a
// table row, whose line goes on with a capital, and stays as typed.
std::u16string_view WrittenInEnglishRun(std::u16string_view raw, std::u16string_view next);
// A word that shows the line is English, so the correctable words before it were meant as English:
// a definitely English word, also in punctuation, with a possessive or a contraction ("it's").
bool ShowsEnglishLine(const CompositionDetector& detector, std::u16string_view raw);
// The plain evidence that particles before it were English: a bare definitely English word, or
// after "to" an English word with a prefix or a listed hyphenated word ("to re-scan", "to
// pop-up"), which no name of a Japanese line is ("dpkg to apt-get wo"); after "no" such a word
// is a term of a Japanese line too ("sfdisk no sub-command"). `particle` is the word before it.
bool IsPlainEnglishEvidence(const CompositionDetector& detector, std::u16string_view particle,
                            std::u16string_view raw);
// After particles that follow English prose (an English sentence, or one capitalised common
// word opening the line), whether `raw` shows they were English on weaker evidence than a bare
// English word: an English word before a closing mark or with a possessive or a contraction
// ("Action to perform:", "meaning no limit.", "Similarly to quilt's"), or, with English words
// after the particle (`englishBetween`), a verb that follows a subject ("Entering no PID
// will"). After a name ("Linux no manual.", "vim no config.") such words may be a Japanese
// line's. After one opening word, "to" then small-letter English words with a function word
// after the first ("Useful to ensure the") is an infinitive. `before` is the text before the
// particles, `particle` the first of them, `between` the text of the words after it.
bool IsEvidenceAfterProse(const CompositionDetector& detector, std::u16string_view before, std::u16string_view raw,
                          bool englishBetween, std::u16string_view particle = {}, std::u16string_view between = {});
// A particle committed as kana after English ("Entering no"), the only open word, stays open
// across a capitalised name or acronym committed after it: only the word after the name shows
// whether it joined two terms ("Linux to Windows de") or was English ("no PID will").
bool ParticleOpenAcrossName(std::u16string_view particle, bool particleEnglish, bool particleAfterEnglish,
                            std::u16string_view raw, bool english);
// A word of small letters committed as kana, the last open one (`open`, `openEnglish`), stays
// open across a mixed-case name committed after it ("piano AllowedIPs"): Japanese puts such
// names amid its words as English does, so only the word after the name shows which the
// word before it was.
bool KanaWordOpenAcrossMixedCaseName(std::u16string_view open, bool openEnglish, std::u16string_view raw,
                                     bool english);
// "to" committed as its particle between two numbers in a line of English ("from 0 to 9",
// "(emacs: 1 to 5)"): a range, once the number after it shows it; the numbers must follow
// English prose or a lower-case English word, so a name's version ("Python 3 to 4") and a
// line with Japanese ("kore ha 1 to 2") keep the particle. `before` is the text before the
// particle, `next` the word after it.
bool IsToBetweenNumbersInEnglish(const CompositionDetector& detector, std::u16string_view raw,
                                 std::u16string_view before, std::u16string_view next);
// A word of a double-quoted literal ("\"git pull\"" typed as two words): one that opens the
// quote, or one after `previous`, the piece that opened it and did not close it. A literal
// says nothing of the line's language, so a word before it stays open across it.
bool IsPieceOfQuotedLiteral(std::u16string_view raw, std::u16string_view previous);
// A particle ("to", "no", "he", ...).
bool IsParticleWord(std::u16string_view raw);
// A short word stays kana before a capitalised word: a particle joins two names ("Linux to
// Windows"), and after Japanese a short word may be a Japanese one ("kono hi Ubuntu"); a
// short English word after English ("an RCS", "in Ex mode") is corrected as before any word,
// and so is a word shown cut into kana and letters ("ex"), which reads as no Japanese word.
bool KeptBeforeCapitalisedWord(std::u16string_view raw, std::u16string_view shown, bool afterEnglish);
// A word of the Japanese list opening the line or committed after Japanese ("mono Linux"),
// also where it is an English word, stays kana before a capitalised word as a short word does.
bool IsJapaneseWordBeforeAName(const CompositionDetector& detector, std::u16string_view raw, bool afterEnglish);
// "to" between two capitalised common English words ("Tabs to Spaces", "Save to Disk"): a
// menu item or title, not a particle joining names; a listed name on either side ("Linux to
// Windows", "Word to Excel") keeps the particle. `before` is the text before the particle,
// `next` the word after it.
bool IsToBetweenTitleWords(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view before,
                           std::u16string_view next);
// The article "a" opening a line, kept as kana before a capitalised English word ("a European"),
// stays open to correction across that word and the word after it: a name and an English term
// follow Japanese too ("a Tanaka san", "a Ubuntu server ni"), so only a further English word
// ("a European keyboard is") shows the line is English.
// A lone letter naming a field of a table row and a short English word ("u Deprecated option",
// "on The timer is") open a line the same way.
// `open` is the only open word, `opensLine` whether it opens the line.
bool ArticleOpenAcrossName(std::u16string_view open, bool openEnglish, bool opensLine, std::u16string_view raw,
                           bool english);
// With the article and the name open (`article`, `name`), whether `raw` is the lower-case
// English word after the name that stays open too.
bool ArticleOpenAcrossWordAfterName(const CompositionDetector& detector, std::u16string_view article,
                                    std::u16string_view name, std::u16string_view raw, bool english);
// Whether a run to correct that opens with that article and name (`article`, `name`, then
// `after`, the word after the name, or an empty view when none is open yet; `runSize` words
// open) keeps the article's kana for now: it turns English only as the article, the name and
// one lower-case English word, corrected by the next English word. Of the words opening a line
// so, only the article keeps its kana when it was committed after English (`articleAfterEnglish`).
bool ArticleBeforeNameKeptForNow(const CompositionDetector& detector, std::u16string_view article,
                                 std::u16string_view name, std::u16string_view after, size_t runSize,
                                 bool articleAfterEnglish);

// A particle that is also an English word ("demo" でも, "made" まで) between two terms
// ("RGB demo RGBA", "10MB made 20MB"): English joins such terms with other words, so it
// is the particle. `before` is the text before the particle, `next` the word after it.
bool IsParticleBetweenTerms(std::u16string_view raw, std::u16string_view before, std::u16string_view next);
// "no" or "to" committed as English after a name in a line opened by names ("GNU Emacs no",
// "Robert Corbett to") once a Japanese word follows it: English puts no Japanese word there.
// `nextEnglish`: the word after it was typed as English.
bool IsParticleAfterOpeningNameBeforeJapanese(const CompositionDetector& detector, std::u16string_view raw,
                                              std::u16string_view before, std::u16string_view next,
                                              bool nextEnglish);
// Such a particle right after a literal (an e-mail address, a URL, a path, a host name, an
// option: "user@example.com made", "/etc/hosts demo") once a Japanese word follows it: a
// literal is no English word the particle could belong to. An English word after it keeps it.
// `nextEnglish`: the word after it was typed as English.
bool IsParticleAfterLiteral(std::u16string_view raw, std::u16string_view before, std::u16string_view next,
                            bool nextEnglish);
// Whether a particle committed as English goes back to its kana for the word after it, by any
// of the three rules above (between terms, after a literal, after the names opening a line).
bool IsParticleTurningBack(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view before,
                           std::u16string_view next, bool nextEnglish);

// A particle committed as English after English ("MIME deno"), kept open for the term after it.
bool IsEnglishParticleAfterEnglish(std::u16string_view raw, bool english, bool afterEnglish);
// A particle spelled like an English word ("no", "ha", "deno") committed as English after a
// term, the only open word: the English term after it stays open too, since only the word after
// that term tells whether the particle joined two terms of a Japanese line ("X display no open
// ni"). `particleEnglish`/`particleAfterEnglish` describe the particle's commit.
bool TermOpenAfterEnglishParticle(std::u16string_view particle, bool particleEnglish, bool particleAfterEnglish,
                                  bool english);
// With such a particle and the first word of its term open (`termEnglish`: committed as
// English), whether `raw`, committed as English, goes on that term: a term of two words
// ("hotcopy no catastrophic recovery ni") keeps the particle open one word longer.
bool SecondTermWordOpenAfterEnglishParticle(std::u16string_view particle, bool particleEnglish,
                                            bool particleAfterEnglish, bool termEnglish, std::u16string_view raw,
                                            bool english);
// With such a particle and the term after it open, whether `raw`, committed as Japanese, shows
// the particle was Japanese: a particle or a romaji word that is no English word ("ni",
// "shippai"), and no English sentence before the particle (`before`), which keeps it English
// ("there is no open file"), unless the line opens with a name ("X display no open ni"); "to"
// in a title ("Copy to Disk kara") stays. `term` is the term after the particle, `english`:
// `raw` was committed as English.
bool IsParticleBeforeTermOfJapaneseLine(const CompositionDetector& detector, std::u16string_view particle,
                                        std::u16string_view before, std::u16string_view term, std::u16string_view raw,
                                        bool english);

// At the line's end: `shown`, the line as shown, with its words as typed in `typed` where
// nothing on the line is shown as kana but English function words ("to", "no", "a") and the
// English words right after them ("Limit と あ range", "Warning: の DNS server found",
// "Hostname と うせ。"): each function word follows an English word that is no name, or opens
// the line, and English after it shows the line was English: a plainly English word, two
// English words, one after "a" or after a label's colon or a comma, or a closing stop.
// Japanese anywhere else on the line ("UDP to TCP no port bangou"), a reading after a particle
// that is no English word ("Linux no settei"), one English word after a particle ("render no
// reason") and particles between names or identifiers ("UID to GID", "src to dst") keep the
// kana. `typed` and `shown` hold the same words, one space between each; nothing when no word
// goes back.
std::optional<std::u16string> EnglishLineWithFunctionWordsAsTyped(const CompositionDetector& detector,
                                                                  std::u16string_view typed, std::u16string_view shown);

}  // namespace vastrel
