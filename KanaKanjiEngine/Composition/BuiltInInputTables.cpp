/*
 * Builds the built-in tables that turn keystrokes into kana: romaji, AZIK and two kana keyboard
 * layouts, plus an empty one. Plain rules come from compact row texts that are split at run time,
 * while most AZIK rules are generated by combining prefixes with endings. Rules for separators,
 * modifiers and wildcards are added afterwards with insertIfAbsent, so they do not replace a row.
 * Each accessor builds its table on the first call in a function-local static and returns a
 * reference that stays valid until the program ends.
 */
#include <string_view>

#include "KanaKanjiEngine/Composition/InputTable.h"

namespace kanakanji {
namespace {

using Key = InputTable::Key;
using Value = InputTable::Value;

// clang-format off
// Rows are "key output" pairs separated by ", "; neither side holds a space or comma.
constexpr std::u16string_view kRomajiRows =
    u"a あ, xa ぁ, la ぁ, i い, xi ぃ, li ぃ, u う, wu う, "
    u"vu ゔ, xu ぅ, lu ぅ, e え, xe ぇ, le ぇ, o お, xo ぉ, "
    u"lo ぉ, ka か, ca か, ga が, xka ゕ, lka ゕ, ki き, gi ぎ, "
    u"ku く, cu く, gu ぐ, ke け, ge げ, xke ゖ, lke ゖ, ko こ, "
    u"co こ, go ご, sa さ, za ざ, si し, ci し, shi し, zi じ, "
    u"ji じ, su す, zu ず, se せ, ce せ, ze ぜ, so そ, zo ぞ, "
    u"ta た, da だ, ti ち, chi ち, di ぢ, tu つ, tsu つ, xtu っ, "
    u"ltu っ, xtsu っ, ltsu っ, du づ, te て, de で, to と, do ど, "
    u"na な, ni に, nu ぬ, ne ね, no の, ha は, ba ば, pa ぱ, "
    u"hi ひ, bi び, pi ぴ, hu ふ, fu ふ, bu ぶ, pu ぷ, he へ, "
    u"be べ, pe ぺ, ho ほ, bo ぼ, po ぽ, ma ま, mi み, mu む, "
    u"me め, mo も, ya や, xya ゃ, lya ゃ, yu ゆ, xyu ゅ, lyu ゅ, "
    u"yo よ, xyo ょ, lyo ょ, ra ら, ri り, ru る, re れ, ro ろ, "
    u"wa わ, xwa ゎ, lwa ゎ, wyi ゐ, wye ゑ, wo を, nn ん, ye いぇ, "
    u"va ゔぁ, vi ゔぃ, ve ゔぇ, vo ゔぉ, kya きゃ, kyu きゅ, kye きぇ, kyo きょ, "
    u"gya ぎゃ, gyu ぎゅ, gye ぎぇ, gyo ぎょ, qa くぁ, kwa くぁ, qwa くぁ, qi くぃ, "
    u"kwi くぃ, qwi くぃ, qu くぅ, kwu くぅ, qwu くぅ, qe くぇ, kwe くぇ, qwe くぇ, "
    u"qo くぉ, kwo くぉ, qwo くぉ, gwa ぐぁ, gwi ぐぃ, gwu ぐぅ, gwe ぐぇ, gwo ぐぉ, "
    u"sha しゃ, sya しゃ, shu しゅ, syu しゅ, she しぇ, sye しぇ, sho しょ, syo しょ, "
    u"ja じゃ, zya じゃ, jya じゃ, jyi じぃ, ju じゅ, zyu じゅ, jyu じゅ, je じぇ, "
    u"zye じぇ, jye じぇ, jo じょ, zyo じょ, jyo じょ, swa すぁ, swi すぃ, swu すぅ, "
    u"swe すぇ, swo すぉ, cha ちゃ, cya ちゃ, tya ちゃ, tyi ちぃ, cyi ちぃ, chu ちゅ, "
    u"cyu ちゅ, tyu ちゅ, che ちぇ, cye ちぇ, tye ちぇ, cho ちょ, cyo ちょ, tyo ちょ, "
    u"tsa つぁ, tsi つぃ, tse つぇ, tso つぉ, tha てゃ, thi てぃ, thu てゅ, the てぇ, "
    u"tho てょ, twa とぁ, twi とぃ, twu とぅ, twe とぇ, two とぉ, dya ぢゃ, dyi ぢぃ, "
    u"dyu ぢゅ, dye ぢぇ, dyo ぢょ, dha でゃ, dhi でぃ, dhu でゅ, dhe でぇ, dho でょ, "
    u"dwa どぁ, dwi どぃ, dwu どぅ, dwe どぇ, dwo どぉ, nya にゃ, nyi にぃ, nyu にゅ, "
    u"nye にぇ, nyo にょ, hya ひゃ, hyi ひぃ, hyu ひゅ, hye ひぇ, hyo ひょ, bya びゃ, "
    u"byi びぃ, byu びゅ, bye びぇ, byo びょ, pya ぴゃ, pyi ぴぃ, pyu ぴゅ, pye ぴぇ, "
    u"pyo ぴょ, fa ふぁ, hwa ふぁ, fwa ふぁ, fi ふぃ, hwi ふぃ, fwi ふぃ, fwu ふぅ, "
    u"fe ふぇ, hwe ふぇ, fwe ふぇ, fo ふぉ, hwo ふぉ, fwo ふぉ, fya ふゃ, fyu ふゅ, "
    u"fyo ふょ, mya みゃ, myi みぃ, myu みゅ, mye みぇ, myo みょ, rya りゃ, ryi りぃ, "
    u"ryu りゅ, rye りぇ, ryo りょ, wi うぃ, we うぇ, wha うぁ, whi うぃ, whu う, "
    u"whe うぇ, who うぉ, bb っb, cc っc, dd っd, ff っf, gg っg, hh っh, "
    u"jj っj, kk っk, ll っl, mm っm, pp っp, qq っq, rr っr, ss っs, "
    u"tt っt, vv っv, ww っw, xx っx, yy っy, zz っz, ny ny, xn ん, "
    u"zh ←, zj ↓, zk ↑, zl →";

// Keys that begin with a kana act on text already converted: t gives か, and a following ＠ turns
// that か into が. In this layout ＠ adds the voiced mark and 「 the semi-voiced one, as in は「 to ぱ.
// Either key alone gives the bare mark.
constexpr std::u16string_view kKanaJISRows =
    u"1 ぬ, 2 ふ, 3 あ, 4 う, 5 え, 6 お, 7 や, 8 ゆ, "
    u"9 よ, 0 わ, ＃ ぁ, ＄ ぅ, ％ ぇ, ＆ ぉ, ’ ゃ, （ ゅ, "
    u"） ょ, q た, w て, e い, r す, t か, y ん, u な, "
    u"i に, o ら, p せ, Q た, W て, R す, T か, Y ん, "
    u"U な, I に, O ら, P せ, E ぃ, a ち, s と, d し, "
    u"f は, g き, h く, j ま, k の, l り, A ち, S と, "
    u"D し, F は, G き, H く, J ま, K の, L り, z つ, "
    u"x さ, c そ, v ひ, b こ, n み, m も, X さ, C そ, "
    u"V ひ, B こ, N み, M も, Z っ, ー ほ, ＾ へ, ！ ぬ, "
    u"； れ, ： け, ＋ れ, ＝ ほ, 、 ね, 。 る, ・ め, ＿ ろ, "
    u"」 む, ” ふ, 〜 へ, ＊ け, ｜ ー, ￥ ー, ＼ ー, ｀ ゛, "
    u"『 「, 』 」, ＜ 、, ＞ 。, ？ ・, ＠ ゛, う＠ ゔ, か＠ が, "
    u"き＠ ぎ, く＠ ぐ, け＠ げ, こ＠ ご, さ＠ ざ, し＠ じ, す＠ ず, せ＠ ぜ, "
    u"そ＠ ぞ, た＠ だ, ち＠ ぢ, つ＠ づ, て＠ で, と＠ ど, は＠ ば, ひ＠ び, "
    u"ふ＠ ぶ, へ＠ べ, ほ＠ ぼ, 「 ゜, は「 ぱ, ひ「 ぴ, ふ「 ぷ, へ「 ぺ, "
    u"ほ「 ぽ";

// Here 「 adds the voiced mark and ＝ the semi-voiced one, so が is か「 and ぱ is は＝. を has an ordinary
// row under ）, so this layout needs no rule with a modifier key.
constexpr std::u16string_view kKanaUSRows =
    u"1 ぬ, 2 ふ, 3 あ, 4 う, 5 え, 6 お, 7 や, 8 ゆ, "
    u"9 よ, 0 わ, ！ ぬ, ＠ ふ, ＃ ぁ, ＄ ぅ, ％ ぇ, ＾ ぉ, "
    u"＆ ゃ, ＊ ゅ, （ ょ, ） を, q た, w て, e い, r す, "
    u"t か, y ん, u な, i に, o ら, p せ, Q た, W て, "
    u"R す, T か, Y ん, U な, I に, O ら, P せ, 』 ー, "
    u"」 む, ￥ へ, ＼ へ, E ぃ, a ち, s と, d し, f は, "
    u"g き, h く, j ま, k の, l り, A ち, S と, D し, "
    u"F は, G き, H く, J ま, K の, L り, z つ, x さ, "
    u"c そ, v ひ, b こ, n み, m も, X さ, C そ, V ひ, "
    u"B こ, N み, M も, Z っ, ー ほ, ； れ, ’ け, 、 ね, "
    u"。 る, ・ め, ” ろ, ＿ ほ, ： れ, ＋ 「, 『 」, ＜ 、, "
    u"＞ 。, ？ ・, 「 ゛, う「 ゔ, か「 が, き「 ぎ, く「 ぐ, け「 げ, "
    u"こ「 ご, さ「 ざ, し「 じ, す「 ず, せ「 ぜ, そ「 ぞ, た「 だ, ち「 ぢ, "
    u"つ「 づ, て「 で, と「 ど, は「 ば, ひ「 び, ふ「 ぶ, へ「 べ, ほ「 ぼ, "
    u"＝ ゜, は＝ ぱ, ひ＝ ぴ, ふ＝ ぷ, へ＝ ぺ, ほ＝ ぽ";

// clang-format on

void addRows(InputTable::Mapping& mapping, std::u16string_view rows) {
  while (!rows.empty()) {
    // For the last pair find returns npos, and substr(0, npos) then takes everything that is left.
    size_t end = rows.find(u", ");
    std::u16string_view pair = rows.substr(0, end);
    // The npos case needs its own branch: npos + 2 wraps round to 1, and substr(1) would go on
    // parsing the tail of the last pair.
    rows = end == std::u16string_view::npos ? std::u16string_view() : rows.substr(end + 2);
    const size_t space = pair.find(u' ');
    auto [key, value] = InputTable::ruleElements(pair.substr(0, space), pair.substr(space + 1));
    mapping.set(key, std::move(value));
  }
}

// Adds one rule from separate strings. The generated AZIK rules use this, as they have no row text
// to split.
void addRow(InputTable::Mapping& mapping, std::u16string_view key, std::u16string_view value) {
  auto [k, v] = InputTable::ruleElements(key, value);
  mapping.set(k, std::move(v));
}

InputTable::KeyElement ch(std::u16string_view c) { return InputTable::KeyElement::of(InputPiece::character(c)); }
InputTable::KeyElement separator() { return InputTable::KeyElement::of(InputPiece::compositionSeparator()); }
InputTable::ValueElement out(std::u16string_view c) { return InputTable::ValueElement::of(Character(c)); }

// The separator on its own produces nothing in every non-empty table.
void addSeparatorRule(InputTable::Mapping& mapping) { mapping.insertIfAbsent(Key{separator()}, Value{}); }

// AZIK: romaji with one-key endings for ん, い and う, and two-key shortcuts.
void addAZIKRows(InputTable::Mapping& m) {
  // finals[i] belongs to outputs[i], so both must have the same length. An empty prefix stands for
  // the bare vowels.
  struct Syllables {
    std::u16string_view prefix;
    std::u16string_view finals;                // in order
    std::vector<std::u16string_view> outputs;  // one per final
  };
  // The y row has no i or e and the w row has no u. The ending groups further down leave out the
  // matching keys, so a change here has to be carried over there.
  const std::vector<Syllables> block1 = [] {
    std::vector<Syllables> b = {
        {u"", u"aiueo", {u"あ", u"い", u"う", u"え", u"お"}},  {u"k", u"aiueo", {u"か", u"き", u"く", u"け", u"こ"}},
        {u"s", u"aiueo", {u"さ", u"し", u"す", u"せ", u"そ"}}, {u"t", u"aiueo", {u"た", u"ち", u"つ", u"て", u"と"}},
        {u"n", u"aiueo", {u"な", u"に", u"ぬ", u"ね", u"の"}}, {u"h", u"aiueo", {u"は", u"ひ", u"ふ", u"へ", u"ほ"}},
        {u"m", u"aiueo", {u"ま", u"み", u"む", u"め", u"も"}}, {u"y", u"auo", {u"や", u"ゆ", u"よ"}},
        {u"r", u"aiueo", {u"ら", u"り", u"る", u"れ", u"ろ"}}, {u"w", u"aieo", {u"わ", u"うぃ", u"うぇ", u"を"}},
        {u"g", u"aiueo", {u"が", u"ぎ", u"ぐ", u"げ", u"ご"}}, {u"z", u"aiueo", {u"ざ", u"じ", u"ず", u"ぜ", u"ぞ"}},
        {u"d", u"aiueo", {u"だ", u"ぢ", u"づ", u"で", u"ど"}}, {u"b", u"aiueo", {u"ば", u"び", u"ぶ", u"べ", u"ぼ"}},
        {u"p", u"aiueo", {u"ぱ", u"ぴ", u"ぷ", u"ぺ", u"ぽ"}},
    };
    return b;
  }();
  // Contracted prefixes and the kana their contracted syllables start with.
  static const std::u16string_view contracted[][2] = {
      {u"ky", u"き"}, {u"kg", u"き"}, {u"sy", u"し"}, {u"x", u"し"},  {u"ty", u"ち"}, {u"c", u"ち"},  {u"ny", u"に"},
      {u"ng", u"に"}, {u"hy", u"ひ"}, {u"hg", u"ひ"}, {u"my", u"み"}, {u"mg", u"み"}, {u"ry", u"り"}, {u"gy", u"ぎ"},
      {u"zy", u"じ"}, {u"j", u"じ"},  {u"by", u"び"}, {u"py", u"ぴ"}, {u"pg", u"ぴ"},
  };

  // Every syllable by prefix and vowel, for the endings of blocks 2 and 3.
  OrderedMap<std::u16string, std::u16string> syllable;
  // Writes each syllable twice: as a rule into the table and into the syllable map, where base
  // looks it up later. outputs is indexed without a check and must be at least as long as finals.
  auto add = [&](std::u16string_view prefix, std::u16string_view finals, const std::vector<std::u16string>& outputs) {
    for (size_t i = 0; i < finals.size(); ++i) {
      std::u16string key = std::u16string(prefix) + finals[i];
      addRow(m, key, outputs[i]);
      syllable.set(key, outputs[i]);
    }
  };
  // add takes owning strings because the contracted syllables are put together at run time; this
  // copies the literal views of block 1 into that form.
  auto strings = [](const std::vector<std::u16string_view>& v) {
    return std::vector<std::u16string>(v.begin(), v.end());
  };
  for (const Syllables& s : block1) add(s.prefix, s.finals, strings(s.outputs));
  for (const auto& c : contracted) {
    const std::u16string k(c[1]);
    // With k as き the four outputs are きゃ, きゅ, きぇ and きょ, in the order of a, u, e, o. There is no
    // i form, which is why the contracted prefixes get no k ending in block 2.
    add(c[0], u"aueo", {k + u"ゃ", k + u"ゅ", k + u"ぇ", k + u"ょ"});
  }
  add(u"f", u"aiueo", {u"ふぁ", u"ふぃ", u"ふ", u"ふぇ", u"ふぉ"});
  add(u"v", u"aiueo", {u"ヴぁ", u"ヴぃ", u"ヴ", u"ヴぇ", u"ヴぉ"});
  add(u"tg", u"iu", {u"てぃ", u"とぅ"});
  add(u"dc", u"iu", {u"でぃ", u"どぅ"});
  add(u"ws", u"o", {u"うぉ"});
  add(u"l", u"aiueo", {u"ぁ", u"ぃ", u"ぅ", u"ぇ", u"ぉ"});
  add(u"ly", u"auo", {u"ゃ", u"ゅ", u"ょ"});
  // These rows bypass add, since they are not a prefix plus a vowel and no ending builds on them.
  addRows(m, u"； っ, q ん, nn ん, ： ー, z。 …, z、 ‥, zー 〜, z「 『, z」 』");

  // The syllable of a prefix and vowel; under the endings v is written with ゔ.
  auto base = [&](std::u16string_view prefix, char16_t vowel) {
    // An unknown syllable gives an empty string, and the rule would then produce a bare ん, い or う.
    // The groups passed to expand must therefore name only endings whose vowel exists for the
    // prefix, or that the ending function handles as an exception.
    const std::u16string* s = syllable.find(std::u16string(prefix) + vowel);
    std::u16string text = s ? *s : std::u16string();
    if (prefix == u"v")
      for (char16_t& u : text)
        if (u == u'ヴ') u = u'ゔ';
    return text;
  };
  std::vector<std::u16string_view> contractedPrefixes;
  for (const auto& c : contracted) contractedPrefixes.push_back(c[0]);
  // Adds a rule for each prefix and each final within a group. The group k, s, t with znkjdl makes
  // 3 times 6, or 18 rules.
  auto expand = [&](std::vector<std::pair<std::vector<std::u16string_view>, std::u16string_view>> groups, auto ending) {
    for (const auto& [prefixes, finals] : groups)
      for (std::u16string_view prefix : prefixes)
        for (char16_t f : finals) addRow(m, std::u16string(prefix) + f, ending(prefix, f));
  };

  // Block 2: syllable plus ん.
  auto withN = [&](std::u16string_view prefix, char16_t f) -> std::u16string {
    // The w row has を under o, which would give をん, so this case is answered before the lookup.
    if (prefix == u"w" && f == u'l') return u"うぉん";
    // The ending key selects the vowel: z and n give a, k gives i, j gives u, d gives e, and l
    // gives o. So kz and kn are both かん, kj is くん and kd is けん.
    const char16_t vowel = f == u'z' || f == u'n' ? u'a'
                           : f == u'k'            ? u'i'
                           : f == u'j'            ? u'u'
                           : f == u'd'            ? u'e'
                                                  : u'o';
    return base(prefix, vowel) + u"ん";
  };
  // Some endings are left out to keep a key free or because the syllable is absent. nn is already
  // ん and mn is a shortcut in block 4, so n and m skip the n ending; y has no i or e and so skips
  // k and d.
  expand({{{u"k", u"s", u"t"}, u"znkjdl"},
          {{u"n"}, u"zkjdl"},
          {{u"h"}, u"znkjdl"},
          {{u"m"}, u"zkjdl"},
          {{u"y"}, u"znjl"},
          {{u"r"}, u"znkjdl"},
          {{u"w"}, u"znkdl"},
          {{u"g", u"z", u"d", u"b", u"p"}, u"znkjdl"},
          {contractedPrefixes, u"znjdl"},
          {{u"f", u"v"}, u"znkjdl"},
          {{u"tg", u"dc"}, u"kj"},
          {{u"l"}, u"znkdl"},
          {{u"ly"}, u"znjl"}},
         withN);

  // Block 3: syllable plus い or う, with long-vowel exceptions.
  auto withIU = [&](std::u16string_view prefix, char16_t f) -> std::u16string {
    // The exceptions are compared with the full key and must come before the general endings.
    // Otherwise vh would end in う instead of the long-vowel mark, and wp would start from を.
    const std::u16string key = std::u16string(prefix) + f;
    if (key == u"fp") return u"ふぉー";
    if (key == u"vh") return u"ゔー";
    if (key == u"vp") return u"ゔぉー";
    if (key == u"tgh") return u"とぅー";
    if (key == u"dch") return u"どぅー";
    if (key == u"wp") return u"うぉー";
    // q adds い to the a syllable, h adds う to the u syllable, w adds い to the e syllable, and the
    // remaining ending p adds う to the o syllable. For k this gives かい, くう, けい and こう.
    if (f == u'q') return base(prefix, u'a') + u"い";
    if (f == u'h') return base(prefix, u'u') + u"う";
    if (f == u'w') return base(prefix, u'e') + u"い";
    return base(prefix, u'o') + u"う";
  };
  // As in block 2, missing vowels decide the gaps: y and ly have no e syllable and skip w, and w
  // has no u syllable and skips h.
  expand({{{u"k", u"s", u"t", u"n", u"h", u"m"}, u"qhwp"},
          {{u"y"}, u"qhp"},
          {{u"r", u"g", u"z", u"d", u"b", u"p"}, u"qhwp"},
          {contractedPrefixes, u"qhwp"},
          {{u"f", u"v"}, u"qhwp"},
          {{u"tg", u"dc"}, u"h"},
          {{u"w"}, u"qwp"},
          {{u"l"}, u"qhwp"},
          {{u"ly"}, u"qhp"}},
         withIU);

  // Block 4: shortcuts.
  addRows(m,
          u"kf き, jf じゅ, hf ふ, yf ゆ, mf む, nf ぬ, df で, cf ちぇ, pf ぽん, wf わい, sf さい, ss せい, "
          u"zc ざ, zv ざい, zf ぜ, zx ぜい, kt こと, wt わた, km かも, sr する, rr られ, nb ねば, nt にち, "
          u"st した, mn もの, tm ため, tr たら, zr ざる, bt びと, dt だち, tt たち, ms ます, dm でも, nr なる, "
          u"mt また, gr がら, wr われ, ht ひと, ds です, kr から, yr よる, tb たび, gt ごと");
}

}  // namespace

// Holds no rules at all, not even the separator rule that the other tables get.
const InputTable& InputTable::empty() {
  static const InputTable table(UnorderedMapping{});
  return table;
}

const InputTable& InputTable::defaultRomanToKana() {
  static const InputTable table([] {
    Mapping m;
    // Rows for doubled consonants keep the second letter in the output: kk becomes っk, and a
    // following a completes っか. The row ny to ny holds n back from the wildcard rule below, so
    // that nya can still become にゃ.
    addRows(m, kRomajiRows);
    addSeparatorRule(m);
    // n before a separator, or before anything no plain rule continues, is ん.
    m.insertIfAbsent(Key{ch(u"n"), separator()}, Value{out(u"ん")});
    // The wildcard puts the character it matched back behind ん. Typing n and then k gives んk, and
    // the k can still join a following a to make か.
    m.insertIfAbsent(Key{ch(u"n"), InputTable::KeyElement::any1()},
                     Value{out(u"ん"), InputTable::ValueElement::any1()});
    return m;
  }());
  return table;
}

// Has no rule that turns a lone n into ん, unlike the romaji table. Here ん comes from q, nn and the
// endings of block 2.
const InputTable& InputTable::defaultAZIK() {
  static const InputTable table([] {
    Mapping m;
    addAZIKRows(m);
    addSeparatorRule(m);
    return m;
  }());
  return table;
}

const InputTable& InputTable::defaultKanaJIS() {
  static const InputTable table([] {
    Mapping m;
    addRows(m, kKanaJISRows);
    addSeparatorRule(m);
    const Character zero(u"0");
    // Shift with the 0 key means を, while plain 0 is わ. The row text can only name characters, so
    // this rule is built from a key piece that carries the modifier.
    m.insertIfAbsent(Key{InputTable::KeyElement::of(
                         InputPiece::key(zero, zero, InputPiece::Modifiers::of({InputPiece::Modifier::shift})))},
                     Value{out(u"を")});
    return m;
  }());
  return table;
}

const InputTable& InputTable::defaultKanaUS() {
  static const InputTable table([] {
    Mapping m;
    addRows(m, kKanaUSRows);
    addSeparatorRule(m);
    return m;
  }());
  return table;
}

}  // namespace kanakanji
