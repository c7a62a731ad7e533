// A value that tells its observers of every assignment, so that the settings pages redraw.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace norvanta {

template <typename T>
class Published {
 public:
  using Observer = std::function<void(const T&)>;
  using Token = uint64_t;

  explicit Published(T initial = T{}) : value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;
  virtual ~Published() = default;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the value it holds
  const T* operator->() const { return &value_; }

  // Every assignment notifies, also one that keeps the value.
  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }
  void set(T value) {
    value_ = std::move(value);
    assigned();
  }

  Token observe(Observer observer) {
    const Token token = next_++;
    observers_.emplace(token, std::make_shared<Observer>(std::move(observer)));
    return token;
  }
  void removeObserver(Token token) { observers_.erase(token); }

 protected:
  virtual void assigned() { notify(); }
  void notify() const {
    // A copy, so an observer may remove itself or others while being told.
    std::vector<std::shared_ptr<Observer>> current;
    current.reserve(observers_.size());
    for (const auto& [token, observer] : observers_) current.push_back(observer);
    for (const auto& observer : current) (*observer)(value_);
  }

 private:
  T value_;
  std::map<Token, std::shared_ptr<Observer>> observers_;
  Token next_ = 1;
};

// A published setting: after the observers are told, its store step writes it to the
// settings file (the model skips that while it is loading).
template <typename T>
class Setting final : public Published<T> {
 public:
  using Published<T>::Published;
  using Published<T>::operator=;

  void setStoreStep(std::function<void()> step) { store_ = std::move(step); }

 protected:
  void assigned() override {
    this->notify();
    if (store_) store_();
  }

 private:
  std::function<void()> store_;
};

}  // namespace norvanta
