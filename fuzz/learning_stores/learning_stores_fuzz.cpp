// The learning stores' files with any bytes: the first byte picks the store (conversions,
// languages, translations, automatic dictionary, prefix model, phrases, snippets), the rest
// is its file. Loading never crashes, and what a store loaded writes out and loads back the
// same; a merge of it into an empty store never crashes either.
#include <cstdint>
#include <fstream>

#include "core/learning/AutoDictionary.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/PhraseHistory.h"
#include "core/learning/SnippetStore.h"
#include "core/learning/TranslationHistory.h"
#include "core/learning/UserModel.h"
#include "core/support/Utf.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using vastrel::LoadMode;

void Put(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::remove(vastrel::WithSuffix(path, ".broken"), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const vastrel::Clock& TheClock() {
  static const vastrel::ManualClock clock;
  return clock;
}

// Loads `bytes` as the store's file, writes what it loaded to a second file with `write`,
// and checks that a load of that gives the same text.
template <typename Store, typename Make, typename Text>
void RoundTrip(std::string_view bytes, const char* name, Make make, Text text) {
  const fs::path first = fuzz::ScratchDir() / name;
  const fs::path second = fuzz::ScratchDir() / (std::string("again-") + name);
  Put(first, bytes);
  const auto loaded = make(first);
  const std::string seen = text(*loaded);
  Put(second, seen);
  const auto again = make(second);
  FUZZ_CHECK(text(*again) == seen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SkipFlushes();
  fuzz::FillLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // Either the store's own file (set aside when damaged) or another installation's, read only.
  const LoadMode mode = (pick & 0x80) != 0 ? LoadMode::ReadOnly : LoadMode::Owned;
  const auto& clock = TheClock();
  switch ((pick & 0x7F) % 7) {
    case 0:
      RoundTrip<vastrel::ConversionHistory>(
          bytes, "conversions.json",
          [&](const fs::path& p) {
            auto h = std::make_unique<vastrel::ConversionHistory>(p, clock, mode);
            vastrel::ConversionHistory merged(std::nullopt, clock);
            (void)merged.MergeFrom(*h, false);
            for (const auto& e : h->Entries()) FUZZ_CHECK(h->Get(e.Reading).has_value());
            return h;
          },
          [](const vastrel::ConversionHistory& h) { return h.ToJson(); });
      break;
    case 1:
      RoundTrip<vastrel::LanguageMemory>(
          bytes, "languages.json",
          [&](const fs::path& p) {
            auto m = std::make_unique<vastrel::LanguageMemory>(p, clock, mode);
            vastrel::LanguageMemory merged(std::nullopt, clock);
            (void)merged.MergeFrom(*m, false);
            for (const auto& e : m->Entries()) (void)m->Get(e.Word);
            return m;
          },
          [](const vastrel::LanguageMemory& m) { return m.ToJson(); });
      break;
    case 2:
      RoundTrip<vastrel::TranslationHistory>(
          bytes, "translations.json",
          [&](const fs::path& p) {
            auto h = std::make_unique<vastrel::TranslationHistory>(p, mode);
            vastrel::TranslationHistory merged(std::nullopt);
            (void)merged.MergeFrom(*h, false);
            return h;
          },
          [](const vastrel::TranslationHistory& h) { return h.ToJson(); });
      break;
    case 3:
      RoundTrip<vastrel::AutoDictionary>(
          bytes, "autodict.json",
          [&](const fs::path& p) {
            auto d = std::make_unique<vastrel::AutoDictionary>(p, clock);
            (void)d->RegisteredLines();
            for (const auto& w : d->Registered()) (void)d->IsIgnored(w.Kind, w.Reading, w.Word);
            return d;
          },
          [](const vastrel::AutoDictionary& d) { return d.ToJson(); });
      break;
    case 4:
      RoundTrip<vastrel::UserModel>(
          bytes, "model.json",
          [&](const fs::path& p) {
            auto m = std::make_unique<vastrel::UserModel>(p, clock, mode);
            vastrel::UserModel merged(std::nullopt, clock);
            (void)merged.MergeFrom(*m, false);
            std::vector<vastrel::UserModel::Contribution> out;
            m->Evaluate(u"konnichiha", out);
            return m;
          },
          [](const vastrel::UserModel& m) { return m.ToJson(); });
      break;
    case 5: {
      // A text file the store writes itself: its save is the round trip.
      const fs::path path = fuzz::ScratchDir() / "phrases.txt";
      Put(path, bytes);
      std::vector<std::u16string> texts;
      {
        vastrel::PhraseHistory h(path, clock);
        texts = h.StartingWith(u"");
        for (const auto& t : texts) (void)h.ReadingOf(t, u"a");
        h.Save();
      }
      vastrel::PhraseHistory again(path, clock);
      FUZZ_CHECK(again.StartingWith(u"") == texts);
      break;
    }
    case 6: {
      const fs::path path = fuzz::ScratchDir() / "snippets.json";
      Put(path, bytes);
      std::string exported;
      {
        vastrel::SnippetStore s(path);
        exported = s.Export();
        for (const auto& [name, text] : s.Entries()) FUZZ_CHECK(s.Get(name) == text);
        vastrel::SnippetStore copy(std::nullopt);
        (void)copy.Import(exported);
        FUZZ_CHECK(copy.Export() == exported);
      }
      try {
        (void)vastrel::SnippetStore::Parse(bytes);
      } catch (const std::runtime_error&) {
      }
      break;
    }
  }
  return 0;
}
