#include "KanaKanjiDefaultDictionary/IpadicImporter.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::ipadic {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return std::string(bytes->begin(), bytes->end());
}

std::optional<int> parseInt(std::u16string_view field) {
  if (field.empty() || field.size() > 11) return std::nullopt;
  std::string ascii;
  for (char16_t c : field) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  int value = 0;
  const auto [p, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec != std::errc() || p != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

std::u16string nfc(std::u16string text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  if (n->isNormalized(u, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  const icu::UnicodeString out = n->normalize(u, status);
  if (U_FAILURE(status)) return text;
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::u16string decodeEucJp(std::string_view bytes, const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("EUC-JP", &status);
  if (U_FAILURE(status)) throw std::runtime_error("no EUC-JP converter");
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::u16string out(bytes.size() + 1, u'\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(conv);
  if (U_FAILURE(status)) throw std::runtime_error(name + " is not valid EUC-JP");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string toKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) c = static_cast<char16_t>(c + 0x60);
  }
  return out;
}

std::optional<DicdataElement> parseLine(std::u16string_view line) {
  std::array<std::u16string_view, 13> fields;
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == u',') {
      if (count == fields.size()) return std::nullopt;
      fields[count++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  if (count != fields.size()) return std::nullopt;
  const auto lid = parseInt(fields[1]);
  const auto rid = parseInt(fields[2]);
  const auto cost = parseInt(fields[3]);
  if (!lid || !rid || !cost || fields[0].empty() || fields[11].empty()) return std::nullopt;
  if (*lid < 0 || *lid >= kContextIdCount || *rid < 0 || *rid >= kContextIdCount) return std::nullopt;
  return DicdataElement(nfc(std::u16string(fields[0])), nfc(toKatakana(fields[11])), *lid, *rid, kMeaningId,
                        engineValue(*cost), 0.0f, DicdataElementMetadata::empty);
}

std::vector<DicdataElement> readEntries(const fs::path& folder, ImportReport& report) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".csv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no .csv files in " + folder.string());
  std::vector<DicdataElement> entries;
  entries.reserve(400000);
  std::unordered_map<std::u16string, size_t> seen;
  seen.reserve(400000);
  for (const auto& file : files) {
    const std::u16string text = decodeEucJp(readFile(file), file.filename().string());
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string_view line(text.data() + start, end - start);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      start = end + 1;
      ++lineNumber;
      if (line.empty()) continue;
      ++report.csvLines;
      auto e = parseLine(line);
      if (!e) throw std::runtime_error(fmt::format("{}:{}: not a dictionary line", file.filename().string(), lineNumber));
      std::u16string key = e->word;
      key.push_back(u'\t');
      key += e->ruby;
      key.push_back(u'\t');
      key.push_back(static_cast<char16_t>(e->lcid));
      key.push_back(static_cast<char16_t>(e->rcid));
      const auto [it, inserted] = seen.emplace(std::move(key), entries.size());
      if (inserted) {
        entries.push_back(std::move(*e));
      } else {
        ++report.duplicates;
        DicdataElement& kept = entries[it->second];
        if (e->baseValue > kept.baseValue) kept = std::move(*e);
      }
    }
  }
  return entries;
}

Matrix readMatrix(const fs::path& path) {
  const std::string text = readFile(path);
  Matrix m;
  size_t pos = 0;
  auto nextInt = [&](int& out) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    const auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    pos = static_cast<size_t>(p - text.data());
    return true;
  };
  if (!nextInt(m.rows) || !nextInt(m.columns) || m.rows != kContextIdCount || m.columns != kContextIdCount) {
    throw std::runtime_error(path.string() + ": the header is not \"1316 1316\"");
  }
  m.costs.assign(static_cast<size_t>(m.rows) * static_cast<size_t>(m.columns), 0);
  std::vector<bool> filled(m.costs.size(), false);
  size_t cells = 0;
  int r = 0, c = 0, cost = 0;
  while (nextInt(r)) {
    if (!nextInt(c) || !nextInt(cost) || r < 0 || r >= m.rows || c < 0 || c >= m.columns || cost < INT16_MIN ||
        cost > INT16_MAX) {
      throw std::runtime_error(path.string() + ": a malformed cell");
    }
    const size_t i = static_cast<size_t>(r) * static_cast<size_t>(m.columns) + static_cast<size_t>(c);
    if (!filled[i]) ++cells;
    filled[i] = true;
    m.costs[i] = static_cast<int16_t>(cost);
  }
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos != text.size() || cells != m.costs.size()) throw std::runtime_error(path.string() + ": incomplete matrix");
  return m;
}

std::string connectionRow(const Matrix& matrix, int row) {
  // Engine columns: ipadic's left ids 0 ... 1315, then EOS, which ipadic writes as id 0.
  std::vector<int> costs(static_cast<size_t>(matrix.columns) + 1);
  for (int c = 0; c < matrix.columns; ++c) costs[static_cast<size_t>(c)] = matrix.cost(row, c);
  costs[static_cast<size_t>(kEngineEOS)] = matrix.cost(row, 0);
  std::map<int, int> frequency;
  for (int cost : costs) ++frequency[cost];
  int common = costs[0];
  int best = 0;
  for (const auto& [cost, n] : frequency) {
    if (n > best) {
      best = n;
      common = cost;
    }
  }
  std::string out;
  detail::appendI32(out, 0);
  detail::appendF32(out, engineValue(common));
  for (size_t c = 0; c < costs.size(); ++c) {
    if (costs[c] == common) continue;
    detail::appendI32(out, static_cast<int32_t>(c));
    detail::appendF32(out, engineValue(costs[c]));
  }
  return out;
}

ImportReport buildSystemDictionary(const fs::path& ipadicFolder, const fs::path& charIDFile, const fs::path& out,
                                   const fs::path& countsFile, const fs::path& priorsFile,
                                   const CorpusCostParameters& corpusParameters) {
  ImportReport report;
  std::string error;
  const auto map = readCharIDTable(charIDFile, &error);
  if (!map) throw std::runtime_error("character table " + charIDFile.string() + ": " + error);
  const fs::path tmp = out.parent_path() / (out.filename().string() + ".tmp");
  const fs::path old = out.parent_path() / (out.filename().string() + ".old");
  fs::remove_all(tmp);
  try {
    fs::create_directories(tmp / "louds");
    fs::create_directories(tmp / "cb");
    fs::copy_file(charIDFile, tmp / "louds" / "charID.chid");

    auto entries = readEntries(ipadicFolder, report);
    if (!countsFile.empty()) {
      const CorpusCostReport corpus = applyCorpusCounts(entries, readCorpusCounts(countsFile), corpusParameters);
      report.corpusSeen = corpus.seen;
      report.corpusPenalised = corpus.penalised;
      report.corpusAdded = corpus.added;
    }
    if (!priorsFile.empty()) report.priorsApplied = applyWritingPriors(entries, readWritingPriors(priorsFile), corpusParameters);
    report.numbersPenalised = applyNumberPenalty(entries, corpusParameters);
    std::vector<DicdataElement> kept;
    kept.reserve(entries.size());
    for (auto& e : entries) {
      if (charIDs(e.ruby, *map)) kept.push_back(std::move(e));
      else ++report.unmappedReadings;
    }
    report.entries = kept.size();
    DictionaryBuilder::exportDictionary(kept, tmp / "louds", "", true, *map);
    for (const auto& entry : fs::directory_iterator(tmp / "louds")) {
      if (entry.path().extension() == ".louds") ++report.tries;
    }

    Matrix matrix = readMatrix(ipadicFolder / "matrix.def");
    if (corpusParameters.phraseInitialParticle >= 0.0) {
      report.phraseInitialParticles =
          openPhraseInitialParticles(matrix, readParticleIds(ipadicFolder / "left-id.def"), corpusParameters);
    }
    for (int r = 0; r < matrix.rows; ++r) {
      writeFile(tmp / "cb" / (std::to_string(r) + ".binary"), connectionRow(matrix, r));
      ++report.connectionRows;
    }
    writeFile(tmp / "mm.binary", std::string(static_cast<size_t>(DicdataStore::midCount) * DicdataStore::midCount * 4, '\0'));

    const fs::path licence = "/usr/share/doc/mecab-ipadic/copyright";
    if (fs::exists(licence)) fs::copy_file(licence, tmp / "LICENSE-mecab-ipadic.txt");
    // The corpus's notices travel with the dictionary its counts shaped.
    if (!countsFile.empty() && fs::exists(countsFile.parent_path() / "NOTICE")) {
      fs::copy_file(countsFile.parent_path() / "NOTICE", tmp / "NOTICE-corpus.txt");
    }
    writeFile(tmp / "manifest.txt",
              fmt::format("source: mecab-ipadic ({})\ncost scale: {}\nmeaning id: {}\ncsv lines: {}\nduplicates folded: {}\n"
                          "readings outside the character table: {}\nentries: {}\ntries: {}\nconnection rows: {}\n"
                          "corpus counts: {}\ncorpus re-estimated entries: {}\ncorpus penalised entries: {}\n"
                          "corpus words added (katakana words, kanji compounds): {}\nwriting priors: {}\nentries changed by writing priors: {}\n"
                          "numeral entries penalised: {}\nphrase-initial particle costs lowered: {}\n",
                          ipadicFolder.string(), kCostScale, kMeaningId, report.csvLines, report.duplicates,
                          report.unmappedReadings, report.entries, report.tries, report.connectionRows,
                          countsFile.empty() ? std::string("none") : countsFile.filename().string(), report.corpusSeen,
                          report.corpusPenalised, report.corpusAdded,
                          priorsFile.empty() ? std::string("none") : priorsFile.filename().string(), report.priorsApplied,
                          report.numbersPenalised, report.phraseInitialParticles));
  } catch (...) {
    std::error_code ec;
    fs::remove_all(tmp, ec);
    throw;
  }
  fs::remove_all(old);
  if (fs::exists(out)) fs::rename(out, old);
  fs::rename(tmp, out);
  std::error_code ec;
  fs::remove_all(old, ec);
  return report;
}

}  // namespace kanakanji::ipadic
