/*
 * Translates parameter values between their own units, the normalized [0, 1] view and text. A host
 * change enters at setFromHost, is converted and stored by the kind's setNormalized, and is then
 * announced to the listeners. A GUI change is stored and read back by storeFromGUI, after which
 * reportGUIChange passes it to the host and then to the listeners. beginParamEdit and endParamEdit
 * keep a counter that makes setFromHost drop values while a gesture is open. The float kinds
 * supply the two mapping functions on which FloatParameter's setters and text methods are built.
 */
#include "vexel/client/params.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/string.h"

namespace vexel::client {

namespace {

// NaN counts as 0, so a normalized view never leaves [0, 1].
double clamp01(double x) {
  // The negated test catches NaN; x <= 0.0 would be false for it and let it through.
  if (!(x > 0.0)) return 0.0;
  return x < 1.0 ? x : 1.0;
}

// NaN passes through, since both comparisons are false, so setters must reject it first. If lo
// exceeds hi, the second test wins and the result is hi.
template <typename T>
T clampTo(T x, T lo, T hi) {
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

// A failed print (negative result) leaves an empty text rather than whatever was there.
void printChecked(int written, char* buffer, size_t size) {
  if (written < 0 && size > 0) buffer[0] = '\0';
}

// Number texts are read from a NUL-terminated copy of at most 127 characters.
constexpr size_t kNumberTextCapacity = 128;

bool copyNumberText(const char* text, size_t length, char (&out)[kNumberTextCapacity]) {
  // The last place is kept for the NUL: 127 characters fit, 128 are refused.
  if (length >= kNumberTextCapacity) return false;
  if (length > 0) std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

// A decibel value times this is the natural log of its amplitude: 20 dB gives 2.3026, and exp of
// that is 10.
constexpr double kDbToLog = 0.11512925464970228;  // ln 10 / 20
constexpr double kLogToDb = 8.685889638065037;    // 20 / ln 10

}  // namespace

// ---------------------------------------------------------------- Parameter

Parameter::Parameter(ParameterKind kind, int32_t index, const char* name, const char* label)
    : index_(index), name_(makeText(name)), label_(makeText(label)), kind_(kind) {
  lock_.create();
  listenerLock_.create();
}

Parameter::~Parameter() {
  lock_.destroy();
  listenerLock_.destroy();
  listeners_.release();
}

// The casts rely on each constructor passing the kind that matches its class; a wrong kind would
// make them undefined.
BoolParameter* Parameter::asBool() {
  return kind_ == ParameterKind::Bool ? static_cast<BoolParameter*>(this) : nullptr;
}
IntegerParameter* Parameter::asInteger() {
  return kind_ == ParameterKind::Integer || kind_ == ParameterKind::Enum ? static_cast<IntegerParameter*>(this)
                                                                         : nullptr;
}
EnumParameter* Parameter::asEnum() {
  return kind_ == ParameterKind::Enum ? static_cast<EnumParameter*>(this) : nullptr;
}
FloatParameter* Parameter::asFloat() {
  return kind_ == ParameterKind::Float ? static_cast<FloatParameter*>(this) : nullptr;
}

void Parameter::addListener(IParameterListener* listener) {
  LockGuard guard(listenerLock_);
  listeners_.push(listener);
}

void Parameter::removeListener(IParameterListener* listener) {
  LockGuard guard(listenerLock_);
  const size_t n = listeners_.size();
  for (size_t i = 0; i < n; ++i) {
    if (listeners_[i] == listener) {
      // The order of the remaining listeners changes, so nothing may depend on the order of
      // notices.
      listeners_[i] = listeners_[n - 1];
      listeners_.popBack();
      return;
    }
  }
}

size_t Parameter::listenerCount() const {
  LockGuard guard(listenerLock_);
  return listeners_.size();
}

// The index is not checked here and must be below listenerCount(). The lock covers this one read,
// so the list can change between the two calls.
IParameterListener* Parameter::listener(size_t i) const {
  LockGuard guard(listenerLock_);
  return listeners_[i];
}

// Holding the lock for the whole walk makes removeListener on another thread wait until the walk
// is over. The count is read once, so a listener added from within a notice is first called by the
// next walk.
template <typename Call>
void Parameter::notify(Call call) {
  LockGuard guard(listenerLock_);
  const size_t n = listeners_.size();
  for (size_t i = 0; i < n; ++i) call(listeners_[i]);
}

void Parameter::notifyChanged() {
  notify([this](IParameterListener* l) { l->onParameterChanged(this); });
}

// A value that arrives during a gesture is dropped, not replayed when the gesture ends. Otherwise
// the listeners are notified even if the stored value did not move, as with NaN.
void Parameter::setFromHost(double normalized) {
  if (editCounter_.load(std::memory_order_acquire) > 0) return;  // a GUI gesture wins until it ends
  setNormalized(normalized);
  notifyChanged();
}

void Parameter::beginParamEdit() {
  // Counted before the host is told, so a value the host sends back in response is already
  // ignored. Gestures may nest: after two begins and one end the counter is 1 and still blocks.
  editCounter_.fetch_add(1, std::memory_order_acq_rel);
  if (IHostCommand* host = client_ ? client_->hostCommand() : nullptr) host->beginParamEdit(index_);
  notify([this](IParameterListener* l) { l->onBeginParameterEdit(this); });
}

void Parameter::endParamEdit() {
  // The host and the listeners hear of the end while the counter is still raised, so a value set
  // from inside these calls is still ignored.
  if (IHostCommand* host = client_ ? client_->hostCommand() : nullptr) host->endParamEdit(index_);
  notify([this](IParameterListener* l) { l->onEndParameterEdit(this); });
  // An unmatched end must not leave the counter negative, which would let host
  // changes through during the next gesture.
  int32_t count = editCounter_.load(std::memory_order_acquire);
  // A failed exchange reloads count, so the test is repeated on the current number; at 0 the loop
  // stops without writing.
  while (count > 0 && !editCounter_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
  }
}

void Parameter::beginParamHover() {
  notify([this](IParameterListener* l) { l->onBeginParameterHover(this); });
}

void Parameter::endParamHover() {
  notify([this](IParameterListener* l) { l->onEndParameterHover(this); });
}

// Called by storeFromGUI after the value lock is released. The host receives the value narrowed to
// float while the stored one keeps its full precision. Without a client or a host command
// interface, the listeners are still notified.
void Parameter::reportGUIChange(double normalized) {
  if (IHostCommand* host = client_ ? client_->hostCommand() : nullptr) host->paramAutomate(index_, float(normalized));
  notifyChanged();
}

// ---------------------------------------------------------------- BoolParameter

BoolParameter::BoolParameter(int32_t index, const char* name, bool defaultValue)
    : Parameter(ParameterKind::Bool, index, name, ""), value_(defaultValue), default_(defaultValue) {}

// Taking the lock makes the reader wait for a store in progress; audioValue reads the same atomic
// without it. storeFromGUI gets here through getNormalized with the lock already held, which is
// why the lock must be recursive.
bool BoolParameter::value() const {
  LockGuard guard(lock_);
  return value_.load(std::memory_order_relaxed);
}

double BoolParameter::getNormalized() const { return value() ? 1.0 : 0.0; }
double BoolParameter::getNormalizedDefault() const { return default_ ? 1.0 : 0.0; }

void BoolParameter::setNormalized(double normalized) {
  // NaN >= 0.5 is false, so without this test NaN would switch the parameter off.
  if (std::isnan(normalized)) return;
  store(value_, normalized >= 0.5);
}

void BoolParameter::setFromGUI(bool value) { storeFromGUI(value_, value); }

void BoolParameter::toStringN(char* buffer, size_t size) const {
  printChecked(std::snprintf(buffer, size, "%s", value() ? "yes" : "no"), buffer, size);
}

void BoolParameter::stringFromNormalizedValue(double normalized, char* buffer, size_t size) const {
  printChecked(std::snprintf(buffer, size, "%s", normalized >= 0.5 ? "yes" : "no"), buffer, size);
}

// Looks for the same two words that the print methods write.
bool BoolParameter::normalizedValueFromString(const char* text, size_t length, double& normalized) const {
  const Text t{length, text};
  if (t.equals("no", 2)) {
    normalized = 0.0;
    return true;
  }
  if (t.equals("yes", 3)) {
    normalized = 1.0;
    return true;
  }
  normalized = NAN;
  return false;
}

// ---------------------------------------------------------------- IntegerParameter

IntegerParameter::IntegerParameter(int32_t index, const char* name, const char* label, int32_t minimum,
                                   int32_t maximum, int32_t defaultValue)
    : IntegerParameter(ParameterKind::Integer, index, name, label, minimum, maximum, defaultValue) {}

// The clamps use the constructor's arguments because value_ is declared, and so initialized,
// before min_ and max_.
IntegerParameter::IntegerParameter(ParameterKind kind, int32_t index, const char* name, const char* label,
                                   int32_t minimum, int32_t maximum, int32_t defaultValue)
    : Parameter(kind, index, name, label),
      value_(clampTo(defaultValue, minimum, maximum)),
      min_(minimum),
      max_(maximum),
      default_(clampTo(defaultValue, minimum, maximum)) {}

int32_t IntegerParameter::value() const {
  LockGuard guard(lock_);
  return value_.load(std::memory_order_relaxed);
}

double IntegerParameter::toNormalized(int32_t value) const {
  if (max_ <= min_) return 0.0;  // a single value: the view would divide by zero
  // Subtracting as doubles avoids int32 overflow on wide ranges. In [-2, 8], the value 3 gives 5 /
  // 10 = 0.5.
  return clamp01((double(value) - double(min_)) / (double(max_) - double(min_)));
}

int32_t IntegerParameter::fromNormalized(double normalized) const {
  const double x = (double(max_) - double(min_)) * normalized + double(min_);
  // Over [0, 10], 0.25 gives x = 2.5, then 3.0, so 3. Over [-10, 0], 0.75 gives -2.5, then -3.0,
  // so -3.
  const int32_t nearest = saturateToInt32(x >= 0.0 ? x + 0.5 : x - 0.5);  // halves away from zero
  // The text method passes its input unclamped, so the range is enforced here: 1.2 over [0, 10]
  // ends at 10.
  return clampTo(nearest, min_, max_);
}

double IntegerParameter::getNormalized() const { return toNormalized(value()); }
double IntegerParameter::getNormalizedDefault() const { return toNormalized(default_); }

void IntegerParameter::setNormalized(double normalized) {
  // clamp01 would turn NaN into 0 and so store the minimum.
  if (std::isnan(normalized)) return;
  store(value_, fromNormalized(clamp01(normalized)));
}

void IntegerParameter::setFromGUI(int32_t value) { storeFromGUI(value_, clampTo(value, min_, max_)); }

// Same conversion as setNormalized, but the result is reported to the host and the listeners. NaN
// returns before either hears anything.
void IntegerParameter::setFromGUINormalized(double normalized) {
  if (std::isnan(normalized)) return;
  storeFromGUI(value_, fromNormalized(clamp01(normalized)));
}

void IntegerParameter::toStringN(char* buffer, size_t size) const {
  printChecked(std::snprintf(buffer, size, "%d", int(value())), buffer, size);
}

void IntegerParameter::stringFromNormalizedValue(double normalized, char* buffer, size_t size) const {
  printChecked(std::snprintf(buffer, size, "%d", int(fromNormalized(normalized))), buffer, size);
}

bool IntegerParameter::normalizedValueFromString(const char* text, size_t length, double& normalized) const {
  char copy[kNumberTextCapacity];
  if (!copyNumberText(text, length, copy)) {
    normalized = NAN;
    return false;
  }
  // Integer mode already clamps into the int32 range.
  const int32_t i = saturateToInt32(parseDouble(copy, nullptr, false));
  // A number outside the range is accepted and lands on an end: "25" over [0, 10] gives 1.0. Only
  // text too long for the copy is refused.
  normalized = toNormalized(i);
  return true;
}

// ---------------------------------------------------------------- EnumParameter

EnumParameter::EnumParameter(int32_t index, const char* name, const char* const* labels, size_t count,
                             int32_t defaultIndex)
    : IntegerParameter(ParameterKind::Enum, index, name, "", 0, saturateCast<int32_t>(double(count)) - 1,
                       defaultIndex) {
  // The base class was given the range 0 to count - 1, so three labels have the values 0, 1 and 2,
  // seen by the host as 0, 0.5 and 1. With no labels the maximum is -1, the clamp picks it as the
  // value, and labelText returns the empty text.
  labels_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t length = std::strlen(labels[i]);
    // The extra byte holds the NUL, which the copy below takes along. The destructor frees these
    // copies, so the caller's strings need not outlive the constructor.
    char* copy = static_cast<char*>(mallocOrDie(checkedAdd(length, 1)));
    std::memcpy(copy, labels[i], length + 1);
    labels_.push(Text{length, copy});
  }
}

EnumParameter::~EnumParameter() {
  for (const Text& label : labels_) std::free(const_cast<char*>(label.chars));
  labels_.release();
}

// The text points at the parameter's own copy and is valid only as long as the parameter lives.
Text EnumParameter::labelText(int32_t valueIndex) const {
  if (valueIndex < 0 || size_t(valueIndex) >= labels_.size()) return kEmptyText;
  return labels_[size_t(valueIndex)];
}

void EnumParameter::toStringN(char* buffer, size_t size) const {
  // Must come first: with size 0, size - 1 would wrap to a huge number and the copy would overrun
  // the buffer.
  if (size == 0) return;
  const Text label = labelText(value());
  const size_t n = label.length < size - 1 ? label.length : size - 1;
  if (n > 0) std::memcpy(buffer, label.chars, n);
  buffer[n] = '\0';
}

void EnumParameter::stringFromNormalizedValue(double normalized, char* buffer, size_t size) const {
  const Text label = labelText(fromNormalized(normalized));
  printChecked(std::snprintf(buffer, size, "%.*s", int(label.length), label.chars), buffer, size);
}

bool EnumParameter::normalizedValueFromString(const char* text, size_t length, double& normalized) const {
  for (size_t i = 0; i < labels_.size(); ++i) {
    // The first match wins, so of two equal labels the later one cannot be reached by text.
    if (labels_[i].equals(text, length)) {
      normalized = toNormalized(int32_t(i));
      return true;
    }
  }
  normalized = NAN;
  return false;
}

// ---------------------------------------------------------------- FloatParameter

FloatParameter::FloatParameter(int32_t index, const char* name, const char* label, double minimum, double maximum,
                               double defaultValue)
    : Parameter(ParameterKind::Float, index, name, label),
      value_(defaultValue),
      min_(minimum),
      max_(maximum),
      default_(defaultValue) {}

double FloatParameter::value() const {
  LockGuard guard(lock_);
  return value_.load(std::memory_order_relaxed);
}

double FloatParameter::getNormalized() const { return toNormalized(value()); }
double FloatParameter::getNormalizedDefault() const { return toNormalized(default_); }

// The second clamp catches rounding in mappings that do not clamp their own result, such as
// LogFloatParameter's. NaN is treated as 0 here, so setters that must ignore it test for it before
// calling.
double FloatParameter::valueForNormalized(double normalized) const {
  return clampTo(fromNormalized(clamp01(normalized)), min_, max_);
}

void FloatParameter::setNormalized(double normalized) {
  if (std::isnan(normalized)) return;
  store(value_, valueForNormalized(normalized));
}

void FloatParameter::setFromGUI(double value) {
  // clampTo lets NaN through, so it would be stored without this test.
  if (std::isnan(value)) return;
  storeFromGUI(value_, clampTo(value, min_, max_));
}

void FloatParameter::setFromGUINormalized(double normalized) {
  if (std::isnan(normalized)) return;
  storeFromGUI(value_, valueForNormalized(normalized));
}

void FloatParameter::formatValue(double value, char* buffer, size_t size) const {
  // The C runtimes disagree on how they spell infinities; the text is fixed here.
  if (std::isinf(value)) {
    // A GainParameter at normalized 0 prints this way, its minimum being minus infinity.
    printChecked(std::snprintf(buffer, size, "%s", value < 0 ? "-inf" : "inf"), buffer, size);
    return;
  }
  // The width of 2 pads short texts: with no decimals, 5 prints as a blank and "5".
  printChecked(std::snprintf(buffer, size, "%2.*f", decimals_, value), buffer, size);
}

void FloatParameter::toStringN(char* buffer, size_t size) const { formatValue(value(), buffer, size); }

void FloatParameter::stringFromNormalizedValue(double normalized, char* buffer, size_t size) const {
  formatValue(valueForNormalized(normalized), buffer, size);
}

bool FloatParameter::normalizedValueFromString(const char* text, size_t length, double& normalized) const {
  char copy[kNumberTextCapacity];
  if (!copyNumberText(text, length, copy)) {
    normalized = NAN;
    return false;
  }
  normalized = toNormalized(parseDouble(copy, nullptr, true));
  return true;
}

// ---------------------------------------------------------------- float kinds

double LinearFloatParameter::toNormalized(double v) const {
  // With minimum equal to maximum, the minimum gives 0 / 0, and clamp01 turns that NaN into 0.
  return clamp01((v - minimum()) / (maximum() - minimum()));
}
double LinearFloatParameter::fromNormalized(double n) const {
  // Rounding can carry the sum slightly past an end, hence the clamp.
  return clampTo((maximum() - minimum()) * n + minimum(), minimum(), maximum());
}

// Equal ratios take equal distances: from 20 to 20000, the value 200 gives ln 10 / ln 1000 =
// 0.333. A minimum of 0 would divide by zero.
double LogFloatParameter::toNormalized(double v) const {
  return clamp01(std::log(v / minimum()) / std::log(maximum() / minimum()));
}
double LogFloatParameter::fromNormalized(double n) const {
  // The result is not clamped here, so rounding may leave it just outside the range;
  // valueForNormalized corrects that.
  return std::exp(std::log(maximum() / minimum()) * n) * minimum();
}

// The offset lets the range start at 0, as long as minimum + offset is positive. With range [0,
// 990], offset 10 and shape 2, the value 90 gives ln 10 / ln 100 = 0.5, and its square root is
// 0.707. The inner clamp keeps a negative base out of pow, which would return NaN for a fractional
// exponent.
double LogFloatParameterEx::toNormalized(double v) const {
  const double a = minimum() + offset_, b = maximum() + offset_;
  return clamp01(std::pow(clamp01(std::log((v + offset_) / a) / std::log(b / a)), 1.0 / shape_));
}
double LogFloatParameterEx::fromNormalized(double n) const {
  const double a = minimum() + offset_, b = maximum() + offset_;
  // Undoes the example above: 0.707 squared is 0.5, exp(ln 100 * 0.5) * 10 is 100, less the offset
  // 90.
  return clampTo(std::exp(std::log(b / a) * std::pow(clamp01(n), shape_)) * a - offset_, minimum(), maximum());
}

GainParameter::GainParameter(int32_t index, const char* name, double maximumDb, double defaultDb)
    : FloatParameter(index, name, "dB", -INFINITY, maximumDb, defaultDb) {
  setPrintDecimals(1);
}
// With a maximum of 0 dB, -20 dB is an amplitude of 0.1 and gives 0.316. Minus infinity gives exp
// = 0 and so exactly 0.
double GainParameter::toNormalized(double v) const {
  return clamp01(std::pow(std::exp(v * kDbToLog) / std::exp(maximum() * kDbToLog), 1.0 / shape_));
}
double GainParameter::fromNormalized(double n) const {
  return std::log(std::exp(maximum() * kDbToLog) * std::pow(n, shape_)) * kLogToDb;
}

double PowFloatParameter::toNormalized(double v) const {
  // Clamped before pow, since a value below the minimum would give a negative base. Over [0, 100]
  // with shape 2, 25 becomes 0.25 and then 0.5; fromNormalized squares 0.5 and returns 25.
  return std::pow(clamp01((v - minimum()) / (maximum() - minimum())), 1.0 / shape_);
}
double PowFloatParameter::fromNormalized(double n) const {
  return clampTo((maximum() - minimum()) * std::pow(n, shape_) + minimum(), minimum(), maximum());
}

}  // namespace vexel::client
