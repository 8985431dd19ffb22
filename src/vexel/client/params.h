#pragma once
// Host-automatable parameters. Each has a value in its own representation and a
// normalized [0, 1] view through which the host, presets and the state chunk
// exchange it. Values are stored under the parameter's lock with one atomic
// exchange, so the audio thread reads them lock-free with a single load.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vexel/client/text.h"
#include "vexel/core/sync.h"
#include "vexel/core/vec.h"

namespace vexel::client {

class Client;
class Parameter;
class BoolParameter;
class IntegerParameter;
class EnumParameter;
class FloatParameter;

// Observer of a parameter; the editor's controls implement it. Notices come on the
// thread that made the change, with no value lock held but the listener lock held: a
// listener must not wait for another thread that adds or removes listeners.
class IParameterListener {
 public:
  virtual void onParameterChanged(Parameter*) {}
  virtual void onBeginParameterEdit(Parameter*) {}
  virtual void onEndParameterEdit(Parameter*) {}
  virtual void onBeginParameterHover(Parameter*) {}
  virtual void onEndParameterHover(Parameter*) {}

 protected:
  ~IParameterListener() = default;
};

enum class ParameterKind : uint8_t { Bool, Integer, Enum, Float };

class Parameter {
 public:
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;
  virtual ~Parameter();

  // The list is changed on the UI thread while the host's thread walks it, so add,
  // remove and every walk take the listener lock (never the audio thread).
  // Duplicates are not detected: a listener added twice is notified twice.
  void addListener(IParameterListener* listener);
  // Removes the first match by moving the last entry into its place. Once it returns,
  // no walk on another thread can still reach the listener.
  void removeListener(IParameterListener* listener);
  size_t listenerCount() const;
  IParameterListener* listener(size_t i) const;

  Text name() const { return name_; }
  Text label() const { return label_; }
  int32_t index() const { return index_; }
  bool isAutomatable() const { return automatable_; }
  Parameter* setNonAutomatable() {
    automatable_ = false;
    return this;
  }

  Client* client() const { return client_; }
  void setClient(Client* client) { client_ = client; }
  ParameterKind kind() const { return kind_; }
  BoolParameter* asBool();
  IntegerParameter* asInteger();  // integer and enumeration kinds
  EnumParameter* asEnum();
  FloatParameter* asFloat();

  // The host's way in (also presets and state): ignored while a GUI gesture is open.
  void setFromHost(double normalized);
  double getForHost() const { return getNormalized(); }
  // The current value's text, without the label.
  void toDisplay(char* buffer, size_t size) const { toStringN(buffer, size); }

  // Bracket a GUI edit gesture; the host is told of both ends.
  void beginParamEdit();
  void endParamEdit();
  bool isBeingEdited() const { return editCounter_.load(std::memory_order_acquire) > 0; }
  void beginParamHover();
  void endParamHover();

  // Normalized value read under the lock, always in [0, 1].
  virtual double getNormalized() const = 0;
  virtual double getNormalizedDefault() const = 0;
  // Text of the value the normalized value stands for; stores nothing.
  virtual void stringFromNormalizedValue(double normalized, char* buffer, size_t size) const = 0;
  // The text is not NUL-terminated. On failure the output is NaN.
  virtual bool normalizedValueFromString(const char* text, size_t length, double& normalized) const = 0;
  virtual bool isDiscrete() const = 0;
  // Stores the value the normalized value stands for and notifies no one. Out-of-range
  // input is clamped to [0, 1]; NaN leaves the value as it is.
  virtual void setNormalized(double normalized) = 0;
  // Truncated to size - 1 characters and NUL-terminated (nothing when size is 0).
  virtual void toStringN(char* buffer, size_t size) const = 0;

 protected:
  Parameter(ParameterKind kind, int32_t index, const char* name, const char* label);

  // Every store of a kind's value: under the lock, with one atomic exchange.
  template <typename T>
  void store(std::atomic<T>& field, T value) {
    LockGuard guard(lock_);
    field.exchange(value);
  }
  // A GUI set: stores, reads the normalized value back under the same lock, then tells
  // the host and the listeners with the lock released.
  template <typename T>
  void storeFromGUI(std::atomic<T>& field, T value) {
    double normalized;
    {
      LockGuard guard(lock_);
      field.exchange(value);
      normalized = getNormalized();
    }
    reportGUIChange(normalized);
  }
  void reportGUIChange(double normalized);
  void notifyChanged();

  mutable LazyMutex lock_;  // recursive: setters read the normalized value back while holding it

 private:
  template <typename Call>
  void notify(Call call);

  Client* client_ = nullptr;
  int32_t index_;
  Text name_;
  Text label_;
  bool automatable_ = true;
  ParameterKind kind_;
  mutable LazyMutex listenerLock_;  // recursive: a notice may change the parameter again
  Vec<IParameterListener*> listeners_;
  std::atomic<int32_t> editCounter_{0};
};

class BoolParameter : public Parameter {
 public:
  BoolParameter(int32_t index, const char* name, bool defaultValue);

  bool value() const;
  bool audioValue() const { return value_.load(std::memory_order_relaxed); }
  bool defaultValue() const { return default_; }
  void setFromGUI(bool value);

  double getNormalized() const override;
  double getNormalizedDefault() const override;
  void stringFromNormalizedValue(double normalized, char* buffer, size_t size) const override;
  bool normalizedValueFromString(const char* text, size_t length, double& normalized) const override;
  bool isDiscrete() const override { return true; }
  void setNormalized(double normalized) override;
  void toStringN(char* buffer, size_t size) const override;

 private:
  std::atomic<bool> value_;
  bool default_;
};

class IntegerParameter : public Parameter {
 public:
  IntegerParameter(int32_t index, const char* name, const char* label, int32_t minimum, int32_t maximum,
                   int32_t defaultValue);

  int32_t value() const;
  int32_t audioValue() const { return value_.load(std::memory_order_relaxed); }
  int32_t minimum() const { return min_; }
  int32_t maximum() const { return max_; }
  int32_t defaultValue() const { return default_; }
  // The nearest value for a normalized value, halves away from zero, within range.
  int32_t fromNormalized(double normalized) const;
  // 0 when the range is a single value.
  double toNormalized(int32_t value) const;
  void setFromGUI(int32_t value);
  void setFromGUINormalized(double normalized);

  double getNormalized() const override;
  double getNormalizedDefault() const override;
  void stringFromNormalizedValue(double normalized, char* buffer, size_t size) const override;
  bool normalizedValueFromString(const char* text, size_t length, double& normalized) const override;
  bool isDiscrete() const override { return true; }
  void setNormalized(double normalized) override;
  void toStringN(char* buffer, size_t size) const override;

 protected:
  IntegerParameter(ParameterKind kind, int32_t index, const char* name, const char* label, int32_t minimum,
                   int32_t maximum, int32_t defaultValue);

 private:
  std::atomic<int32_t> value_;
  int32_t min_;
  int32_t max_;
  int32_t default_;
};

class EnumParameter : public IntegerParameter {
 public:
  EnumParameter(int32_t index, const char* name, const char* const* labels, size_t count, int32_t defaultIndex);
  EnumParameter(int32_t index, const char* name, std::initializer_list<const char*> labels, int32_t defaultIndex)
      : EnumParameter(index, name, labels.begin(), labels.size(), defaultIndex) {}
  ~EnumParameter() override;

  size_t labelCount() const { return labels_.size(); }
  // Empty for an index outside the labels.
  Text labelText(int32_t valueIndex) const;

  void stringFromNormalizedValue(double normalized, char* buffer, size_t size) const override;
  bool normalizedValueFromString(const char* text, size_t length, double& normalized) const override;
  void toStringN(char* buffer, size_t size) const override;

 private:
  Vec<Text> labels_;  // owned NUL-terminated copies
};

class FloatParameter : public Parameter {
 public:
  double value() const;
  double audioValue() const { return value_.load(std::memory_order_relaxed); }
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double defaultValue() const { return default_; }
  // The value set stores for a normalized value: clamped into [0, 1] first and the
  // result into [minimum, maximum], so no kind stores a value outside its range.
  double valueForNormalized(double normalized) const;
  void setFromGUI(double value);
  void setFromGUINormalized(double normalized);

  // The kind's mapping; a new float kind supplies these two alone.
  virtual double toNormalized(double value) const = 0;
  virtual double fromNormalized(double normalized) const = 0;

  double getNormalized() const override;
  double getNormalizedDefault() const override;
  void stringFromNormalizedValue(double normalized, char* buffer, size_t size) const override;
  bool normalizedValueFromString(const char* text, size_t length, double& normalized) const override;
  bool isDiscrete() const override { return false; }
  void setNormalized(double normalized) override;
  void toStringN(char* buffer, size_t size) const override;

 protected:
  FloatParameter(int32_t index, const char* name, const char* label, double minimum, double maximum,
                 double defaultValue);
  // Digits after the point in the printed value (2 unless a kind says otherwise).
  void setPrintDecimals(int decimals) { decimals_ = decimals; }
  void formatValue(double value, char* buffer, size_t size) const;

 private:
  std::atomic<double> value_;
  double min_;
  double max_;
  double default_;
  int decimals_ = 2;
};

class LinearFloatParameter : public FloatParameter {
 public:
  LinearFloatParameter(int32_t index, const char* name, const char* label, double minimum, double maximum,
                       double defaultValue)
      : FloatParameter(index, name, label, minimum, maximum, defaultValue) {}
  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;
};

// The minimum must be greater than 0.
class LogFloatParameter : public FloatParameter {
 public:
  LogFloatParameter(int32_t index, const char* name, const char* label, double minimum, double maximum,
                    double defaultValue)
      : FloatParameter(index, name, label, minimum, maximum, defaultValue) {}
  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;
};

// Logarithmic over [minimum + offset, maximum + offset], with a power curve on top.
class LogFloatParameterEx : public FloatParameter {
 public:
  LogFloatParameterEx(int32_t index, const char* name, const char* label, double minimum, double maximum,
                      double defaultValue, double shape, double offset)
      : FloatParameter(index, name, label, minimum, maximum, defaultValue), shape_(shape), offset_(offset) {}
  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;

 private:
  double shape_;
  double offset_;
};

// Decibels from minus infinity to the maximum; shape 2 makes the normalized value the
// square root of the amplitude ratio to the maximum.
class GainParameter : public FloatParameter {
 public:
  GainParameter(int32_t index, const char* name, double maximumDb, double defaultDb);
  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;

 private:
  double shape_ = 2.0;
};

class PowFloatParameter : public FloatParameter {
 public:
  PowFloatParameter(int32_t index, const char* name, const char* label, double minimum, double maximum,
                    double defaultValue, double shape)
      : FloatParameter(index, name, label, minimum, maximum, defaultValue), shape_(shape) {}
  double toNormalized(double value) const override;
  double fromNormalized(double normalized) const override;

 private:
  double shape_;
};

}  // namespace vexel::client
