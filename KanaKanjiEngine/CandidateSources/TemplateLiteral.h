// Template tags in candidate texts: a date relative to now in a chosen format and calendar
// (<date ...>), or a random number or word (<random ...>), with their tag text and expansion.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kanakanji {

using TemplateClock = std::chrono::system_clock;
// The random source of previews; the default draws from the system's.
using TemplateRandom = std::mt19937_64;
TemplateRandom& systemTemplateRandom();

class TemplateLiteralProtocol {
 public:
  virtual ~TemplateLiteralProtocol() = default;
  virtual std::u16string exportTag() const = 0;  // the tag text
  virtual std::u16string previewString() const = 0;
  // The raw value of attribute `key` among the tag's pieces split at spaces: the first piece that
  // starts with `key="`, without that and its closing quote (and the tag's closing ">").
  static std::u16string parse(const std::vector<std::u16string_view>& splited, std::u16string_view key);
};

class DateTemplateLiteral final : public TemplateLiteralProtocol {
 public:
  enum class CalendarType { western, japanese };
  enum class Language { english, japanese };

  DateTemplateLiteral(std::u16string format, CalendarType type, Language language, std::u16string delta,
                      int64_t deltaUnit)
      : format(std::move(format)), type(type), language(language), delta(std::move(delta)), deltaUnit(deltaUnit) {}
  static DateTemplateLiteral example();

  // Nothing when the type or the language is not one this system writes.
  static std::optional<DateTemplateLiteral> importTag(std::u16string_view tag);
  std::u16string exportTag() const override;
  std::u16string previewString() const override { return previewString(TemplateClock::now()); }
  // The expansion at `now`: advanced by delta × deltaUnit seconds (0 when delta is not a number or
  // the product does not fit), formatted in the local time zone.
  std::u16string previewString(TemplateClock::time_point now) const;

  std::u16string format;
  CalendarType type;
  Language language;
  std::u16string delta;
  int64_t deltaUnit;
  friend bool operator==(const DateTemplateLiteral& a, const DateTemplateLiteral& b) {
    return a.format == b.format && a.type == b.type && a.language == b.language && a.delta == b.delta &&
           a.deltaUnit == b.deltaUnit;
  }
};

class RandomTemplateLiteral final : public TemplateLiteralProtocol {
 public:
  struct IntRange {
    int64_t from, to;
    friend bool operator==(const IntRange&, const IntRange&) = default;
  };
  struct DoubleRange {
    double from, to;
    friend bool operator==(const DoubleRange&, const DoubleRange&) = default;
  };
  using Strings = std::vector<std::u16string>;
  using Value = std::variant<IntRange, DoubleRange, Strings>;

  explicit RandomTemplateLiteral(Value value) : value(std::move(value)) {}

  // Nothing for an unknown type, an int or double value of fewer than two pieces, or a double
  // piece that is not a finite number.
  static std::optional<RandomTemplateLiteral> importTag(std::u16string_view tag);
  std::u16string exportTag() const override;
  std::u16string previewString() const override { return previewString(systemTemplateRandom()); }
  // Uniform over the range (reversed bounds are taken in order) or the list; "データ無し" for an
  // empty list.
  std::u16string previewString(TemplateRandom& random) const;

  // "int", "double" or "string".
  std::u16string_view typeName() const;
  // from,to for numbers; the escaped elements joined by "," for a list.
  std::u16string valueString() const;

  Value value;
  friend bool operator==(const RandomTemplateLiteral& a, const RandomTemplateLiteral& b) { return a.value == b.value; }
};

}  // namespace kanakanji
