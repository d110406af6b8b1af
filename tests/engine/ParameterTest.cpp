/*
 * Checks single parameters: which values they accept, whom they tell about a change, and how they
 * treat a new property record. Direct values, text, normalized numbers, copies and initial values
 * from a record are all measured against the range in the record; an accepted value that differs
 * from the current one is stored first and then reported to the listeners in the order they were
 * added. The tests observe this through a recording listener, which can write to a log shared with
 * others so that the order across listeners becomes visible. Its optional action changes the
 * parameter in the middle of a notification.
 */
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/StringParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Every ordered comparison with a not-a-number is false, so a check that only asks whether a value
// is too small or too large would let it through.
const double NaN = std::numeric_limits<double>::quiet_NaN();

/// Notes the value it sees at each notification and then runs an optional action.
struct RecordingListener : IParameterChangeListener {
    std::string name;
    // The log is borrowed and may be null; when several listeners share it, it must outlive their
    // last notification.
    std::vector<std::string>* log = nullptr;
    std::vector<std::string> seen;
    std::function<void(Parameter&)> action;

    explicit RecordingListener(std::string n = "", std::vector<std::string>* sharedLog = nullptr)
        : name(std::move(n)), log(sharedLog) {}
    // The entry is written before the action runs. If the action changes the value again, the
    // entries of the inner round therefore follow this one.
    void onParameterChange(Parameter& parameter) override {
        seen.push_back(parameter.getValueAsString());
        if (log) {
            log->push_back(name);
        }
        if (action) {
            action(parameter);
        }
    }
};

// Initial and default value are both 100 within 50 to 200; several tests below count on these
// numbers.
std::unique_ptr<RealParameter> tempo() {
    return std::make_unique<RealParameter>(std::make_unique<RealParameterProperties>(
        "/tempo/", "Tempo", "", "", "", "bpm", false, 0, 100.0, 100.0, 50.0, 200.0));
}

std::unique_ptr<IntegerParameter> integer(int32_t minimum, int32_t maximum, int32_t initial) {
    return std::make_unique<IntegerParameter>(std::make_unique<IntegerParameterProperties>(
        "/i/", "", "", "", "", "", false, 0, initial, initial, minimum, maximum));
}

} // namespace

TEST(RealParameterTest, AcceptsValuesWithinTheRangeBothEndsIncluded) {
    const auto parameter = tempo();
    EXPECT_EQ(parameter->getValue(), 100.0);
    struct Case {
        double value;
        bool accepted;
        double after;
    };
    // The rows build on each other: a refused value must leave what the last accepted row set.
    // After 200 is accepted, 200.0000001 and the not-a-number both leave 200 in place.
    for (const Case& c : {Case{200.0, true, 200.0},
                          {200.0000001, false, 200.0},
                          {NaN, false, 200.0},
                          {50.0, true, 50.0},
                          {49.999, false, 50.0},
                          {-INFINITY, false, 50.0}}) {
        EXPECT_EQ(parameter->setValue(c.value), c.accepted) << c.value;
        EXPECT_EQ(parameter->getValue(), c.after) << c.value;
    }
}

TEST(RealParameterTest, ChecksAgainstTheRecordAsItIsNow) {
    auto record =
        std::make_unique<RealParameterProperties>("/r/", "", "", "", "", "", false, 0, 0.5, 0.5, 0.0, 1.0);
    // The reference is taken before the move. Ownership passes to the parameter but the record
    // itself stays where it is, so changes made through kept reach the parameter's checks.
    RealParameterProperties& kept = *record;
    RealParameter parameter(std::move(record));
    EXPECT_EQ(&parameter.getProperties(), &kept);
    EXPECT_FALSE(parameter.setValue(5.0));
    // The limit is read at each call and not stored at construction: 5 fails against 1 and passes
    // against 10.
    kept.setMaximumValue(10.0);
    EXPECT_TRUE(parameter.setValue(5.0));
    // The range now runs from 20 to 10, so 15 is both too small and too large.
    kept.setMinimumValue(20.0); // a range without values refuses everything
    EXPECT_FALSE(parameter.setValue(15.0));
}

TEST(ParameterTest, OnlyAChangeNotifiesAndListenersSeeTheNewValue) {
    const auto parameter = tempo();
    RecordingListener first, second;
    parameter->addListener(first);
    parameter->addListener(second);
    // The result tells whether the value was accepted, not whether it changed: setting 100 again
    // gives true but no notification.
    EXPECT_TRUE(parameter->setValue(100.0));
    EXPECT_TRUE(first.seen.empty());
    EXPECT_TRUE(parameter->setValue(60.0));
    // A refused value is silent as well, so each listener has seen a single value at the end.
    EXPECT_FALSE(parameter->setValue(20.0));
    EXPECT_THAT(first.seen, ElementsAre("60.0000000000000000000"));
    EXPECT_THAT(second.seen, ElementsAre("60.0000000000000000000"));
}

TEST(ParameterTest, ListenerAddedTwiceIsToldTwiceUntilOneIsRemoved) {
    const auto parameter = integer(0, 10, 0);
    std::vector<std::string> log;
    RecordingListener a("a", &log), b("b", &log), stranger("x", &log);
    parameter->addListener(a);
    parameter->addListener(b);
    parameter->addListener(a);
    parameter->setValue(1);
    EXPECT_THAT(log, ElementsAre("a", "b", "a"));
    log.clear();
    // Removal takes out the first matching entry: a, b, a becomes b, a. Removing the last one
    // would have left a, b.
    parameter->removeListener(a);
    // Removing a listener that was never added does nothing.
    parameter->removeListener(stranger);
    parameter->setValue(2);
    EXPECT_THAT(log, ElementsAre("b", "a"));
    log.clear();
    parameter->removeAllListeners();
    parameter->setValue(3);
    EXPECT_TRUE(log.empty());
}

TEST(ParameterTest, ChangesToTheListDuringANotification) {
    const auto parameter = integer(0, 10, 0);
    std::vector<std::string> log;
    RecordingListener remover("remover", &log), removed("removed", &log), adder("adder", &log),
        added("added", &log);
    // The removed listener comes later in the list, so it must already be skipped in the round
    // that is running.
    remover.action = [&](Parameter& p) { p.removeListener(removed); };
    adder.action = [&](Parameter& p) {
        p.addListener(added);
        // The action runs once; otherwise the next round would enter the added listener a second
        // time.
        adder.action = nullptr;
    };
    parameter->addListener(remover);
    parameter->addListener(removed);
    parameter->addListener(adder);
    parameter->setValue(1);
    // A listener added during a round is first called in the next one.
    EXPECT_THAT(log, ElementsAre("remover", "adder"));
    log.clear();
    parameter->setValue(2);
    EXPECT_THAT(log, ElementsAre("remover", "adder", "added"));

    // A listener that changes the value again starts a full round inside the current one.
    log.clear();
    remover.action = [&](Parameter& p) {
        remover.action = nullptr;
        // The value 3 reaches the remover, which sets 7. The inner round calls remover, adder and
        // added, then the outer round goes on with adder and added.
        static_cast<IntegerParameter&>(p).setValue(7);
    };
    parameter->setValue(3);
    EXPECT_THAT(log, ElementsAre("remover", "remover", "adder", "added", "adder", "added"));
    // The last call belongs to the outer round that began with 3, yet it sees 7, because listeners
    // read the parameter's current value.
    EXPECT_THAT(added.seen.back(), "7");

    // Everyone removed in the middle of a round: nobody after that place is called.
    log.clear();
    remover.action = [&](Parameter& p) { p.removeAllListeners(); };
    parameter->setValue(4);
    EXPECT_THAT(log, ElementsAre("remover"));
    // The log was not cleared in between, so the single entry also proves that this second change
    // reached nobody.
    parameter->setValue(5);
    EXPECT_THAT(log, ElementsAre("remover"));
}

TEST(ParameterTest, WrongRecordKindIsRefusedAndChangesNothing) {
    struct Case {
        std::function<Parameter*()> make;
        const char* message;
    };
    // Owns the parameters for the whole test, since the cases hand out plain pointers.
    std::vector<std::unique_ptr<Parameter>> keep;
    // Takes any kind of parameter pointer and turns it into one to the base class, so that the
    // cases can share a single function type.
    const auto own = [&](auto parameter) {
        keep.push_back(std::move(parameter));
        return keep.back().get();
    };
    const Case cases[] = {
        {[&] {
             return own(std::make_unique<BoolParameter>(std::make_unique<BoolParameterProperties>("/b/")));
         },
         "Illegal ParameterProperties supplied to BoolParameter.setProperties"},
        {[&] { return own(integer(0, 5, 3)); },
         "Illegal ParameterProperties supplied to IntegerParameter.setProperties"},
        {[&] { return own(tempo()); }, "Illegal ParameterProperties supplied to RealParameter.setProperties"},
        {[&] {
             return own(
                 std::make_unique<StringParameter>(std::make_unique<StringParameterProperties>("/s/")));
         },
         "Illegal ParameterProperties supplied to StringParameter.setProperties"},
        {[&] {
             return own(std::make_unique<IntegerMatrixParameter>(
                 std::make_unique<IntegerMatrixParameterProperties>("/m/")));
         },
         "Illegal ParameterProperties supplied to IntegerMatrixParameter.setProperties"},
    };
    for (const Case& c : cases) {
        Parameter* parameter = c.make();
        // The address is kept to prove later that the very same record is still in place, not just
        // an equal one.
        const ParameterProperties* record = &parameter->getProperties();
        const std::string value = parameter->getValueAsString();
        // An integer matrix record is no integer record, and a string record fits none of the others.
        auto wrong =
            record->getType() == "String"
                ? std::unique_ptr<ParameterProperties>(std::make_unique<RealParameterProperties>("/w/"))
                : std::make_unique<StringParameterProperties>("/w/");
        // This is the closest mismatch: a check that took an integer matrix record for a kind of
        // integer record would fail here.
        if (record->getType() == "Integer") {
            wrong = std::make_unique<IntegerMatrixParameterProperties>("/w/");
        }
        EXPECT_THAT([&] { parameter->setProperties(std::move(wrong)); },
                    ThrowsMessage<MusicProcessorError>(StrEq(c.message)));
        // The kind must be checked before anything is replaced, or a refused record would leave
        // the parameter half changed.
        EXPECT_EQ(&parameter->getProperties(), record);
        EXPECT_EQ(parameter->getValueAsString(), value);
    }
}

TEST(ParameterTest, NewRecordAppliesItsInitialValueThroughTheChecks) {
    const auto parameter = integer(0, 10, 5);
    RecordingListener listener;
    parameter->addListener(listener);
    // The initial value is 8 and the default 2. Listeners stay attached when the record is
    // replaced, so the step from 5 to 8 is reported.
    parameter->setProperties(
        std::make_unique<IntegerParameterProperties>("/j/", "", "", "", "", "", false, 0, 8, 2, 0, 10));
    EXPECT_EQ(parameter->getProperties().getID(), "/j/");
    EXPECT_EQ(parameter->getValue(), 8);
    EXPECT_THAT(listener.seen, ElementsAre("8"));
    // The reset returns the parameter itself, which allows calls to be chained.
    EXPECT_EQ(&parameter->setToDefaultValue(), parameter.get());
    EXPECT_EQ(parameter->getValue(), 2);

    // An initial value outside the range (only possible through the setters) leaves the value alone.
    auto record = std::make_unique<IntegerParameterProperties>("/k/");
    record->setInitialValue(50);
    parameter->setProperties(std::move(record));
    EXPECT_EQ(parameter->getValue(), 2);
    IntegerParameter fresh(std::make_unique<IntegerParameterProperties>("/k/"));
    // The range is checked when the initial value is applied, not when it is written to the
    // record; 50 is refused and the 0 remains.
    fresh.getProperties().setInitialValue(50);
    fresh.setToInitialValue();
    EXPECT_EQ(fresh.getValue(), 0);
    auto realRecord = std::make_unique<RealParameterProperties>("/r/");
    realRecord->setInitialValue(-1.0);
    // Built directly, a real parameter with a refused initial value stays a not-a-number, while
    // createAndAddParameter of the set leaves 0 in the same situation.
    RealParameter real(std::move(realRecord));
    EXPECT_TRUE(std::isnan(real.getValue())); // still the start value
    EXPECT_TRUE(real.setValue(0.5));          // any accepted value changes a not-a-number
}

TEST(ParameterTest, ValuesFromText) {
    const auto number = integer(0, 100, 0);
    EXPECT_FALSE(number->setValueFromString("abc"));
    // Leading blanks do not help: the first other character has to belong to a number.
    EXPECT_FALSE(number->setValueFromString(" x12"));
    // Text after the number is ignored, so 12 is read and the letters are dropped.
    EXPECT_TRUE(number->setValueFromString("12abc"));
    EXPECT_EQ(number->getValue(), 12);
    // This text is readable but above the limit of 100; the result is false just as for unreadable
    // text.
    EXPECT_FALSE(number->setValueFromString("101"));
    EXPECT_EQ(number->getValue(), 12);

    const auto real = tempo();
    EXPECT_TRUE(real->setValueFromString(" 60 "));
    EXPECT_EQ(real->getValue(), 60.0);
    EXPECT_EQ(real->getValueAsString(), "60.0000000000000000000");
    // Refused however the exponent is read: 1 lies below 50, and a thousand million lies above
    // 200.
    EXPECT_FALSE(real->setValueFromString("1e9"));
    EXPECT_FALSE(real->setValueFromString("sixty"));
    EXPECT_EQ(real->getValue(), 60.0);

    BoolParameter loop(std::make_unique<BoolParameterProperties>("/loop/", "Loop", "", "", "", false, 0, true,
                                                                 true, nullptr, false, "on", "off"));
    EXPECT_EQ(loop.getValueAsString(), "on");
    EXPECT_TRUE(loop.setValueFromString("off"));
    EXPECT_FALSE(loop.getValue());
    // Only the two texts from the record count, so the usual word for the state is refused and the
    // flag stays off.
    EXPECT_FALSE(loop.setValueFromString("false"));
    EXPECT_EQ(loop.getValueAsString(), "off");

    StringParameter text(
        std::make_unique<StringParameterProperties>("/s/", "", "", "", "", false, 0, "hello"));
    EXPECT_EQ(text.getValue(), "hello");
    // Empty text is a value like any other and replaces the old one.
    EXPECT_TRUE(text.setValueFromString(""));
    EXPECT_EQ(text.getValue(), "");
    EXPECT_TRUE(text.setValue("any text at all"));
    EXPECT_EQ(text.getValueAsString(), "any text at all");
}

TEST(ParameterTest, CopyValueFromNeedsTheSameClass) {
    const auto real = tempo();
    const auto number = integer(0, 100, 0);
    const auto message = ThrowsMessage<MusicProcessorError>(
        StrEq("Trying to copy a value from a parameter of a different type."));
    // The real value 100 would fit the range 0 to 100, so the refusal is about the class alone; no
    // conversion is tried.
    EXPECT_THAT([&] { number->copyValueFrom(real.get()); }, message);
    // A null source gives the same error as a wrong class.
    EXPECT_THAT([&] { real->copyValueFrom(nullptr); }, message);

    auto wide = std::make_unique<RealParameter>(std::make_unique<RealParameterProperties>(
        "/w/", "", "", "", "", "", false, 0, 0.0, 0.0, 0.0, 1000.0));
    wide->setValue(120.0);
    EXPECT_TRUE(real->copyValueFrom(wide.get()));
    EXPECT_EQ(real->getValue(), 120.0);
    // 500 fits the source but not the limit of 200 here. A value out of range gives false, while a
    // wrong class throws.
    wide->setValue(500.0);
    EXPECT_FALSE(real->copyValueFrom(wide.get()));
    EXPECT_EQ(real->getValue(), 120.0);
}

TEST(ParameterTest, NormalizedAccessGoesThroughTheRecordsNormalizer) {
    const auto real = tempo();
    // The default mapping is linear: 50 + 0.5 * (200 - 50) = 125, and back (125 - 50) / 150 = 0.5.
    EXPECT_TRUE(real->setValueNormalized(0.5));
    EXPECT_EQ(real->getValue(), 125.0);
    EXPECT_DOUBLE_EQ(real->getValueNormalized(), 0.5);

    // With the exponent 2 the way in squares and the way back takes the root: 0.5 squared is 0.25,
    // which gives 25 of 100, and the root of 0.25 is 0.5 again.
    IntegerParameter power(std::make_unique<IntegerParameterProperties>(
        "/p/", "", "", "", "", "", false, 0, 0, 0, 0, 100, std::make_unique<PowerParameterNormalizer>(2.0)));
    EXPECT_TRUE(power.setValueNormalized(0.5));
    EXPECT_EQ(power.getValue(), 25);
    EXPECT_DOUBLE_EQ(power.getValueNormalized(), 0.5);

    BoolParameter flag(std::make_unique<BoolParameterProperties>("/b/"));
    EXPECT_EQ(flag.getValueNormalized(), 0.0);
    // A flag keeps no fraction: 0.7 switches it on and reads back as 1, and 0.4999 switches it
    // off.
    EXPECT_TRUE(flag.setValueNormalized(0.7));
    EXPECT_TRUE(flag.getValue());
    EXPECT_EQ(flag.getValueNormalized(), 1.0);
    flag.setValueNormalized(0.4999);
    EXPECT_FALSE(flag.getValue());
}
