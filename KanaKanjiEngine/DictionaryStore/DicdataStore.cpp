/*
 * Loads the character table and the mid matrix when a store is built, and connection rows one by
 * one when a cost is first asked for. Missing or damaged data falls back to neutral values, so the
 * cost getters return a usable number for any pair of ids. The rest decides from an entry's score,
 * length and context ids whether it is dropped and how it is classed. Those rules rest on tables
 * indexed by cid, each built once on first use and shared by all stores.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

DicdataStore::DicdataStore(std::filesystem::path dictionaryURL, bool preloadDictionary)
    : dictionaryURL_(std::move(dictionaryURL)) {
  loadCharIDsAndMMValues();
  if (preloadDictionary) preload();
}

void DicdataStore::loadCharIDsAndMMValues() {
  const auto chid = dictionaryURL_ / "louds" / "charID.chid";
  // A missing table passes silently and leaves charsID_ empty; only a table that is present but
  // invalid is reported.
  if (auto bytes = readWholeFile(chid)) {
    std::string error;
    auto map = parseCharIDTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &error);
    if (map) {
      charsID_ = std::move(*map);
    } else {
      dictionaryWarning("the character table louds/charID.chid is invalid (" + error + "); no trie can be searched");
    }
  }
  // 502 × 502 is 252004 cells, so a complete file holds at least 1008016 bytes; bytes beyond that
  // are ignored.
  const size_t cells = static_cast<size_t>(midCount) * midCount;
  auto file = MappedFile::open(dictionaryURL_ / "mm.binary");
  // The mapped bytes are used directly as floats, which works only where the host stores them in
  // the file's little-endian order. Other hosts decode value by value further down.
  if constexpr (std::endian::native == std::endian::little) {
    if (file && file->bytes().size() >= cells * 4) {
      // Start-up maps the matrix instead of copying a megabyte.
      mmFile_ = std::move(file);
      // The span points into the mapping, so mmFile_ has to stay open as long as mmValue_ is in
      // use.
      mmValue_ = std::span<const float>(reinterpret_cast<const float*>(mmFile_->bytes().data()), cells);
      return;
    }
  }
  // A short matrix keeps zeros for the values it lacks, as a missing one does.
  mmCopy_.assign(cells, 0.0f);
  if (file) {
    // The division drops a trailing piece of fewer than four bytes.
    const size_t n = std::min(cells, file->bytes().size() / 4);
    for (size_t i = 0; i < n; ++i) mmCopy_[i] = detail::readF32(file->bytes().data() + 4 * i);
  }
  // This view would dangle if mmCopy_ were resized or reassigned later.
  mmValue_ = mmCopy_;
}

// A row file is a run of 8-byte records, an int32 id followed by a float cost. The first record
// only supplies the default cost through its second half; its id is not read. The others override
// single right ids, and a repeated id keeps its last cost.
void DicdataStore::loadCCRow(int left) {
  if (left < 0 || left >= cidCount || ccParsed_[static_cast<size_t>(left)]) return;
  // Marked before the read, so a missing or damaged file is not opened again for every lookup.
  ccParsed_[static_cast<size_t>(left)] = true;
  const std::string name = "cb/" + std::to_string(left) + ".binary";
  const auto bytes = readWholeFile(dictionaryURL_ / "cb" / (std::to_string(left) + ".binary"));
  if (!bytes) return;
  const size_t records = bytes->size() / 8;
  if (records == 0) return;
  const uint8_t* p = bytes->data();
  const float fallback = detail::readF32(p + 4);
  // The default fills every cell not listed, so a bad one spoils the whole row, whereas a bad
  // later record costs only itself.
  if (!std::isfinite(fallback)) {
    dictionaryWarning("damaged connection row " + name + ": its default is not a number; the row is left out");
    return;
  }
  std::vector<float> row(cidCount, fallback);
  bool damaged = false;
  for (size_t r = 1; r < records; ++r) {
    const int32_t id = detail::readI32(p + 8 * r);
    const float cost = detail::readF32(p + 8 * r + 4);
    if (id < 0 || id >= cidCount || !std::isfinite(cost)) {
      damaged = true;
      continue;
    }
    row[static_cast<size_t>(id)] = cost;
  }
  if (damaged) dictionaryWarning("damaged connection row " + name + ": records out of range were skipped");
  ccLines_[static_cast<size_t>(left)] = std::move(row);
}

// Not const, because the first request for a left id reads its row from disk. An empty row means
// none was usable and gives the default of -25.
float DicdataStore::getCCValue(int left, int right) {
  if (left < 0 || left >= cidCount || right < 0 || right >= cidCount) return defaultCCValue;
  if (!ccParsed_[static_cast<size_t>(left)]) loadCCRow(left);
  const auto& row = ccLines_[static_cast<size_t>(left)];
  return row.empty() ? defaultCCValue : row[static_cast<size_t>(right)];
}

float DicdataStore::getMMValue(int leftMid, int rightMid) const {
  // Mid 500 is neutral: it scores 0 against every other mid, whatever the matrix holds.
  if (leftMid == 500 || rightMid == 500) return 0;
  if (leftMid < 0 || leftMid >= midCount || rightMid < 0 || rightMid >= midCount) return 0;
  // The left mid picks the row: (2, 3) reads cell 2 * 502 + 3 = 1007. Cells are not checked at
  // load, so a non-finite one is turned into 0 here.
  const float v = mmValue_[static_cast<size_t>(leftMid) * midCount + static_cast<size_t>(rightMid)];
  return std::isfinite(v) ? v : 0.0f;
}

// The penalty shrinks with length: -2 for one character, -0.5 for four. An empty word gets minus
// infinity, which makes shouldBeRemoved drop it at any score.
float DicdataStore::getPenalty(const DicdataElement& data) {
  const size_t n = detail::graphemeCount(data.word);
  if (n == 0) return -std::numeric_limits<float>::infinity();
  return -2.0f / static_cast<float>(n);
}

bool DicdataStore::shouldBeRemoved(const DicdataElement& data) const {
  float v = data.baseValue + data.adjust;
  if (!(v < 0)) v = 0;  // positive, or not a number
  // d is the margin above the threshold of -17, and an entry stays only if it is at least 2 /
  // length. A score of -16 leaves 1: a one-character word needs 2 and is removed, a four-character
  // word needs 0.5 and stays.
  const float d = v - threshold;
  if (d < 0) return true;
  return -d > getPenalty(data);
}

namespace {
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
int safeType(int cid) {
  if (cid < 0 || cid >= DicdataStore::wordClassCount) return 2;  // outside the table: no class of its own
  return DicdataStore::wordTypes()[static_cast<size_t>(cid)];
}
}  // namespace

// One matching side is enough. Ids 895-1280 and 1297-1305 carry code 2 in wordTypes, so they need
// their own range tests besides the check for code 1.
bool DicdataStore::includeMMValueCalculation(const DicdataElement& data) {
  if (inRange(data.lcid, 895, 1280)) return true;
  if (inRange(data.rcid, 1297, 1305)) return true;
  if (inRange(data.lcid, 1297, 1305)) return true;
  if (inRange(data.rcid, 895, 1280)) return true;
  if (safeType(data.lcid) == 1) return true;
  return safeType(data.rcid) == 1;
}

// A clause starts at the right word when that is a prefix or content word and the left one is not
// a prefix. Content then content gives true; prefix then content gives false, since the prefix
// already opened the clause. A boundary on either side gives false.
bool DicdataStore::isClause(int left, int right) {
  const int r = safeType(right);
  if (r == 3) return false;
  const int l = safeType(left);
  if (l == 3) return false;
  if (r == 0 || r == 1) return l != 0;
  return false;
}

// Only the left id decides, and ids outside the listed ranges answer true: 9 gives false, 10 gives
// true.
bool DicdataStore::needWValueMemory(const DicdataElement& data) {
  const int c = data.lcid;
  return !(c == 0 || inRange(c, 6, 9) || inRange(c, 147, 554) || inRange(c, 557, 560) || inRange(c, 1297, 1305) ||
           c == 1316);
}

const std::array<uint8_t, DicdataStore::wordClassCount>& DicdataStore::wordTypes() {
  static const std::array<uint8_t, wordClassCount> table = [] {
    std::array<uint8_t, wordClassCount> t{};
    for (int c = 0; c < wordClassCount; ++c) {
      // Ids matched by no branch stay suffixes, for example 147-554 and 1319, the extra slot
      // beyond cidCount.
      uint8_t code = 2;
      if (c == 0 || c == 1316) {
        code = 3;
      } else if (c == 6 || inRange(c, 557, 560) || c == 1315) {
        code = 0;
      } else if (inRange(c, 561, 867) || inRange(c, 1283, 1296) || inRange(c, 1306, 1309) || inRange(c, 11, 52) ||
                 inRange(c, 555, 556) || inRange(c, 1281, 1282) || c == 1314 || inRange(c, 1, 5) || c == 9) {
        code = 1;
      }
      t[static_cast<size_t>(c)] = code;
    }
    return t;
  }();
  return table;
}

const std::array<float, DicdataStore::wordClassCount>& DicdataStore::typoPenaltyWeights() {
  static const std::array<float, wordClassCount> table = [] {
    std::array<float, wordClassCount> t{};
    // Ids 147-554 weigh 2.5 times as much as the others.
    for (int c = 0; c < wordClassCount; ++c) t[static_cast<size_t>(c)] = inRange(c, 147, 554) ? 2.5f : 1.0f;
    return t;
  }();
  return table;
}

const std::array<bool, DicdataStore::wordClassCount>& DicdataStore::predictionEligible() {
  // Starts with every id allowed and clears the listed ranges, whose two ends are both included;
  // {50, 50} clears one id. The writes are unchecked, so each upper end must stay below
  // wordClassCount.
  static const std::array<bool, wordClassCount> table = [] {
    // The non-final conjugation forms and other classes that never end a completion.
    static constexpr std::pair<int, int> excluded[] = {
        {13, 18}, {25, 28}, {33, 34}, {40, 42}, {46, 47}, {50, 50}, {56, 64}, {74, 79}, {86, 88}, {93, 95},
        {99, 100}, {103, 103}, {107, 112}, {119, 122}, {127, 128}, {134, 136}, {140, 141}, {144, 144},
        {369, 369}, {372, 373}, {377, 382}, {389, 392}, {397, 398}, {401, 402}, {404, 406}, {408, 408},
        {410, 413}, {416, 421}, {426, 427}, {431, 431}, {433, 434}, {437, 438}, {441, 443}, {447, 448},
        {450, 450}, {452, 452}, {455, 455}, {457, 457}, {462, 464}, {470, 472}, {476, 477}, {480, 480},
        {483, 483}, {489, 490}, {493, 496}, {504, 504}, {527, 528}, {533, 534}, {537, 537}, {540, 540},
        {542, 542}, {548, 548}, {551, 551}, {553, 553}, {561, 562}, {564, 567}, {569, 569}, {571, 572},
        {574, 577}, {579, 579}, {581, 582}, {585, 585}, {587, 587}, {589, 591}, {594, 598}, {600, 601},
        {603, 604}, {606, 606}, {609, 609}, {611, 611}, {614, 614}, {617, 618}, {620, 622}, {624, 624},
        {626, 627}, {629, 631}, {634, 634}, {636, 636}, {638, 638}, {641, 642}, {644, 644}, {647, 648},
        {650, 650}, {653, 654}, {656, 656}, {659, 660}, {662, 662}, {665, 666}, {668, 668}, {671, 673},
        {675, 678}, {681, 684}, {687, 688}, {691, 694}, {697, 700}, {703, 704}, {707, 710}, {713, 716},
        {721, 722}, {724, 725}, {727, 727}, {729, 730}, {732, 733}, {736, 737}, {739, 740}, {742, 742},
        {744, 745}, {747, 748}, {750, 750}, {752, 753}, {755, 756}, {758, 758}, {760, 761}, {763, 764},
        {766, 766}, {768, 771}, {774, 783}, {786, 787}, {790, 791}, {793, 795}, {798, 798}, {800, 801},
        {804, 807}, {810, 811}, {814, 816}, {820, 825}, {829, 831}, {835, 835}, {837, 837}, {840, 840},
        {842, 842}, {845, 845}, {847, 847}, {850, 850}, {852, 852}, {855, 855}, {859, 860}, {862, 862},
        {865, 866}, {868, 869}, {871, 873}, {875, 875}, {877, 878}, {880, 881}, {884, 885}, {887, 891},
        {893, 893}, {895, 896}, {898, 901}, {903, 903}, {905, 906}, {908, 911}, {913, 913}, {915, 918},
        {921, 925}, {928, 929}, {931, 932}, {934, 936}, {939, 939}, {941, 941}, {943, 952}, {958, 967},
        {973, 977}, {983, 990}, {995, 1002}, {1007, 1010}, {1015, 1018}, {1021, 1024}, {1029, 1036},
        {1041, 1048}, {1057, 1058}, {1060, 1061}, {1063, 1063}, {1065, 1090}, {1104, 1168}, {1182, 1194},
        {1208, 1215}, {1220, 1231}, {1240, 1243}, {1248, 1251}, {1256, 1263}, {1268, 1271}, {1276, 1276},
        {1278, 1278},
    };
    std::array<bool, wordClassCount> t{};
    t.fill(true);
    for (const auto& [lo, hi] : excluded) {
      for (int c = lo; c <= hi; ++c) t[static_cast<size_t>(c)] = false;
    }
    return t;
  }();
  return table;
}

}  // namespace kanakanji
