// The C interface as a host would drive it, with everything a host could get wrong: a
// byte stream decoded into sessions created and destroyed, keys with any scalar and
// modifiers, contexts in valid and invalid UTF-8, and handles that are live, destroyed,
// null or foreign; the convert callback answers with clause lines made from the same
// stream. Every string returned must be JSON and is freed. Each input starts from an empty
// data folder and fresh shared stores, so what one input learns never changes what another
// does; the read-only word tables are loaded once per process, as the product does.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/include/vastrel.h"
#include "core/session/SessionFactory.h"
#include "core/session/SessionShared.h"
#include "core/session/VastrelSession.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The input of the run in progress; the callbacks draw their answers from it.
fuzz::FuzzInput* current = nullptr;
// The stores and data folder of the input in progress; every session made is built over them.
std::shared_ptr<vastrel::SessionShared> shared;

const std::filesystem::path& DataFolder() {
  static const std::filesystem::path folder = fuzz::ScratchDir() / "data";
  return folder;
}

char* Copy(const std::string& s) {
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(out, s.data(), s.size() + 1);
  return out;
}

// Length of the UTF-8 sequence starting with `lead` (1 for bytes that start none).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

const char* const kTexts[] = {"漢字", "かな", "カタカナ", "ABC", "", "\t", "\xE3\x81", "\xF0\x9F\x98\x80", "x\ny"};

char* Convert(const char* kana, const char* context) {
  if (current == nullptr) return nullptr;
  std::string out;
  switch (current->Below(4)) {
    case 0:
      return nullptr;
    case 1: {  // clauses whose readings join to the kana, as the callback promises
      const std::string reading(kana);
      for (size_t i = 0; i < reading.size();) {
        size_t n = 0;
        const size_t pieces = 1 + current->Below(4);
        for (size_t k = 0; k < pieces && i + n < reading.size(); ++k)
          n += SequenceLength(static_cast<unsigned char>(reading[i + n]));
        n = std::min(n, reading.size() - i);
        if (!out.empty()) out.push_back('\n');
        out += reading.substr(i, n) + "\t" + kTexts[current->Below(std::size(kTexts))];
        i += n;
      }
      break;
    }
    case 2:  // clause lines that break the promise
      for (size_t k = current->Below(4); k > 0; --k)
        out += current->Bytes(8) + "\t" + kTexts[current->Below(std::size(kTexts))] + "\n";
      break;
    default:
      out = current->Bytes(32);
  }
  return Copy(out);
}

char* Candidates(const char* reading) {
  if (current == nullptr || current->Bool()) return nullptr;
  std::string out;
  for (size_t k = current->Below(5); k > 0; --k) out += std::string(kTexts[current->Below(std::size(kTexts))]) + "\n";
  return Copy(out);
}

int IsWord(const char* word) { return current != nullptr && current->Bool(); }

// Runs on a worker thread: it must not touch the input.
void Learn(const char* context, const char* clauses) {
  if (context) (void)std::strlen(context);
  (void)std::strlen(clauses);
}

void CheckResult(char* result) {
  if (result == nullptr) return;
  FUZZ_CHECK(nlohmann::json::accept(result));
  vastrel_free(result);
}

// A context as a host might send one, or null.
std::string Context(fuzz::FuzzInput& in, bool* present) {
  *present = in.Below(4) != 0;
  return in.Bytes(24);
}

// Virtual keys a keyboard produces most of the time, any value now and then.
int Key(fuzz::FuzzInput& in) {
  static const int kKeys[] = {0x00, 0x0B, 0x1F, 0x24, 0x30, 0x31, 0x33, 0x35, 0x66, 0x68, 0x7B, 0x7C, 0x7D, 0x7E};
  const uint8_t b = in.Byte();
  if (b < 200) return kKeys[b % std::size(kKeys)];
  if (b < 250) return in.Byte();
  return static_cast<int>(in.U32());
}

int Scalar(fuzz::FuzzInput& in) {
  const uint8_t b = in.Byte();
  if (b < 180) return "abcdefghijklmnopqrstuvwxyzkaneshitoaiu-., /:@'"[b % 46];
  if (b < 220) return in.Byte() | (in.Byte() << 8);
  if (b < 240) return 0;
  return static_cast<int>(in.U32());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("VASTREL_DATA_DIR", fuzz::ScratchDir().c_str(), 1);
  fuzz::SkipFlushes();
  fuzz::FillLog();
  vastrel::SessionFactory::SetBuilder([](vastrel::SessionParts parts) -> std::shared_ptr<vastrel::ISession> {
    return vastrel::VastrelSession::CreateDefault(std::move(parts), shared);
  });
  vastrel_init(Convert, Candidates, IsWord);
  vastrel_init_learning(Learn);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  current = &in;
  std::error_code ec;
  std::filesystem::remove_all(DataFolder(), ec);
  shared = std::make_shared<vastrel::SessionShared>(vastrel::SessionShared::Folders{DataFolder(), std::nullopt, std::nullopt});
  std::vector<void*> live;
  std::vector<void*> dead;
  int foreign = 0;
  auto pick = [&]() -> void* {
    switch (in.Below(8)) {
      case 0:
        return nullptr;
      case 1:
        return &foreign;
      case 2:
        return dead.empty() ? nullptr : dead[in.Below(dead.size())];
      default:
        return live.empty() ? nullptr : live[in.Below(live.size())];
    }
  };
  for (int step = 0; step < 200 && !in.Empty(); ++step) {
    bool present = false;
    switch (in.Below(16)) {
      case 0:
        if (live.size() < 4)
          if (void* s = vastrel_create()) live.push_back(s);
        break;
      case 1: {
        void* s = pick();
        vastrel_destroy(s);
        for (size_t i = 0; i < live.size(); ++i)
          if (live[i] == s) {
            dead.push_back(s);
            live.erase(live.begin() + static_cast<long>(i));
            break;
          }
        break;
      }
      case 2:
        CheckResult(vastrel_commit(pick()));
        break;
      case 3:
        CheckResult(vastrel_select_candidate(pick(), static_cast<int>(in.U32()) % 12 - 2));
        break;
      case 4: {
        void* s = pick();
        const std::string before = Context(in, &present);
        CheckResult(vastrel_flip_language(s, present ? before.c_str() : nullptr));
        break;
      }
      case 5:
        CheckResult(vastrel_role_key(pick(), Key(in)));
        break;
      case 6: {
        void* s = pick();
        const int on = in.Byte() % 3 - 1 + (in.Bool() ? 0 : 2);
        switch (in.Below(5)) {
          case 0: vastrel_set_direct(s, on); break;
          case 1: vastrel_set_app_kind(s, static_cast<int>(in.U32())); break;
          case 2: vastrel_set_code_japanese(s, on); break;
          case 3: vastrel_set_code_input(s, on); break;
          default: vastrel_set_can_delete(s, on); break;
        }
        break;
      }
      default: {  // keys are what a session mostly sees
        void* s = pick();
        const int vk = Key(in);
        const int scalar = Scalar(in);
        const int modifiers = in.Bool() ? 0 : static_cast<int>(in.U32());
        bool hasAfter = false;
        const std::string before = Context(in, &present);
        const std::string after = Context(in, &hasAfter);
        CheckResult(vastrel_handle_key(s, vk, scalar, modifiers, present ? before.c_str() : nullptr,
                                       hasAfter ? after.c_str() : nullptr));
      }
    }
  }
  for (void* s : live) vastrel_destroy(s);
  shared.reset();
  current = nullptr;
  return 0;
}
