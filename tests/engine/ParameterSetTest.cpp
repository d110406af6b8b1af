/*
 * Checks how a set of parameters keeps order, uniqueness and values while records are added, reset
 * or loaded from another set. Small builders make property records, which the tests move into
 * createAndAddParameter; it builds the parameter, applies the record's initial value and returns a
 * reference. Results are read back by position or by ID, and a cast to the concrete class gives
 * the typed value. The load tests use two sets, and there the receiving set's own records decide
 * what is copied and in which order.
 */
#include "engine/musicprocessor/parameters/ParameterSet.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/RealParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace engine;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Serves as the upper end of ranges that should not limit any finite double.
const double LARGEST = std::numeric_limits<double>::max();
// load reports a missing ID and a parameter of another class with this same text, so both checks
// share it.
const char* const COPY_MESSAGE = "Trying to copy a value from a parameter of a different type.";

// Passes initial twice, as the initial and as the default value, followed by the range. A test
// that must tell the two apart builds its own record.
std::unique_ptr<ParameterProperties> real(const std::string& id, double minimum, double maximum,
                                          double initial) {
    return std::make_unique<RealParameterProperties>(id, "", "", "", "", "", false, 0, initial, initial,
                                                     minimum, maximum);
}

std::unique_ptr<ParameterProperties> integer(const std::string& id, int32_t minimum, int32_t maximum,
                                             int32_t initial) {
    return std::make_unique<IntegerParameterProperties>(id, "", "", "", "", "", false, 0, initial, initial,
                                                        minimum, maximum);
}

// The save flag is set after construction and decides whether load takes the value over.
std::unique_ptr<ParameterProperties> flag(const std::string& id, bool initial, bool save = true) {
    auto record = std::make_unique<BoolParameterProperties>(id, "", "", "", "", false, 0, initial, initial);
    record->setSave(save);
    return record;
}

/// The records of a clock: four reals, two flags, four integers.
std::vector<std::unique_ptr<ParameterProperties>> clockRecords() {
    // This is not character order, so a position in the set and a place in the toString list can
    // be told apart: /loop/start/ is first here but fifth in the list.
    std::vector<std::unique_ptr<ParameterProperties>> records;
    records.push_back(real("/loop/start/", 0, LARGEST, 0));
    records.push_back(real("/loop/end/", 0, LARGEST, 1));
    records.push_back(flag("/loop/", true));
    records.push_back(real("/tempo/", 50, 200, 100));
    records.push_back(flag("/transport/", true, false));
    records.push_back(real("/position/", 0, LARGEST, 0));
    records.push_back(integer("/numerator/", 1, 32, 4));
    records.push_back(integer("/denominator/", 1, 32, 4));
    records.push_back(integer("/numerator/reference/", 1, 32, 1));
    records.push_back(integer("/denominator/reference/", 1, 32, 4));
    return records;
}

// The ID must belong to a real parameter in the set: getParameter gives null for an unknown ID,
// and the reference cast throws std::bad_cast for another class.
double realValue(const ParameterSet& set, const std::string& id) {
    return dynamic_cast<RealParameter&>(*set.getParameter(id)).getValue();
}

} // namespace

TEST(ParameterSetTest, ToStringListsTheIdsInCharacterOrderWhateverTheOrderOfAddition) {
    const std::string expected =
        "Parameterset with parameters: /denominator/, /denominator/reference/, /loop/, /loop/end/, "
        "/loop/start/, /numerator/, /numerator/reference/, /position/, /tempo/, /transport/";
    for (int rotation = 0; rotation < 10; rotation += 3) {
        // The records are built anew in each round because the previous round moved them into its
        // set.
        auto records = clockRecords();
        // With rotation 3 the rotated list starts at /tempo/ and ends at /loop/; reversed, it adds
        // /loop/, /loop/end/, /loop/start/, /denominator/reference/ and so on down to /tempo/.
        std::rotate(records.begin(), records.begin() + rotation, records.end());
        std::reverse(records.begin(), records.end());
        ParameterSet set;
        for (auto& record : records) {
            set.createAndAddParameter(std::move(record));
        }
        EXPECT_EQ(set.toString(), expected);
    }
    EXPECT_EQ(ParameterSet().toString(), "Parameterset with parameters: ");
}

TEST(ParameterSetTest, CreateAndAddKeepsTheOrderAndAppliesInitialValues) {
    ParameterSet set;
    for (auto& record : clockRecords()) {
        set.createAndAddParameter(std::move(record));
    }
    ASSERT_EQ(set.getNumberOfParameters(), 10u);
    // Positions follow the order of addition, unlike the sorted list that toString gives.
    EXPECT_EQ(set.getParameterByIndex(0).getProperties().getID(), "/loop/start/");
    EXPECT_EQ(set.getParameterByIndex(9).getProperties().getID(), "/denominator/reference/");
    // Both ways of access must lead to the same object, not to equal copies.
    EXPECT_EQ(&set.getParameterByIndex(3), set.getParameter("/tempo/"));
    EXPECT_EQ(realValue(set, "/tempo/"), 100.0);
    EXPECT_EQ(realValue(set, "/loop/end/"), 1.0);
    EXPECT_TRUE(dynamic_cast<BoolParameter&>(*set.getParameter("/loop/")).getValue());
    EXPECT_EQ(dynamic_cast<IntegerParameter&>(*set.getParameter("/numerator/")).getValue(), 4);
    // IDs match as a whole, so leaving out the closing slash finds nothing. An unknown ID gives
    // null, whereas a bad position throws.
    EXPECT_EQ(set.getParameter("/tempo"), nullptr);
    EXPECT_EQ(set.getParameter(""), nullptr);
    EXPECT_THAT(
        [&] { set.getParameterByIndex(10); },
        ThrowsMessage<MusicProcessorError>(StrEq("illegal index used in PaameterSet.getParameterByIndex")));

    // A record whose initial value is outside its range leaves the fresh parameter at 0.
    auto odd = std::make_unique<RealParameterProperties>("/odd/");
    odd->setInitialValue(5.0);
    EXPECT_EQ(dynamic_cast<RealParameter&>(set.createAndAddParameter(std::move(odd))).getValue(), 0.0);
}

TEST(ParameterSetTest, DuplicateIdIsRefusedAndTheFirstStays) {
    ParameterSet set;
    Parameter& first = set.createAndAddParameter(real("/tempo/", 50, 200, 100));
    // The ID alone decides: an integer record collides with the real one although the classes
    // differ.
    EXPECT_THAT([&] { set.createAndAddParameter(integer("/tempo/", 0, 1, 0)); },
                ThrowsMessage<MusicProcessorError>(
                    StrEq("parameter with ID /tempo/ already exists in ParameterSet.addParameter")));
    // A finished parameter handed to addParameter meets the same check as a bare record.
    EXPECT_THROW(set.addParameter(
                     std::make_unique<RealParameter>(std::make_unique<RealParameterProperties>("/tempo/"))),
                 MusicProcessorError);
    EXPECT_EQ(set.getNumberOfParameters(), 1u);
    EXPECT_EQ(set.getParameter("/tempo/"), &first);
    EXPECT_EQ(set.toString(), "Parameterset with parameters: /tempo/");
}

TEST(ParameterSetTest, ClearForgetsEverything) {
    ParameterSet set;
    set.createAndAddParameter(real("/a/", 0, 1, 0));
    set.createAndAddParameter(real("/b/", 0, 1, 0));
    set.clear();
    EXPECT_EQ(set.getNumberOfParameters(), 0u);
    EXPECT_EQ(set.getParameter("/a/"), nullptr);
    // Adding /a/ again would throw as a duplicate if clear had emptied the list but kept the ID.
    EXPECT_NO_THROW(set.createAndAddParameter(real("/a/", 0, 1, 0)));
}

TEST(ParameterSetTest, SetsEveryParameterToItsInitialOrDefaultValue) {
    ParameterSet set;
    // Here the initial value is 100 and the default 120, so each reset leaves its own trace.
    auto tempo = std::make_unique<RealParameterProperties>("/tempo/", "", "", "", "", "", false, 0, 100.0,
                                                           120.0, 50.0, 200.0);
    set.createAndAddParameter(std::move(tempo));
    set.createAndAddParameter(integer("/n/", 1, 32, 4));
    set.setToDefaultValues();
    EXPECT_EQ(realValue(set, "/tempo/"), 120.0);
    // Initial and default value of /n/ are both 4, so it is moved to 9 first; otherwise the next
    // reset would show nothing.
    dynamic_cast<IntegerParameter&>(*set.getParameter("/n/")).setValue(9);
    set.setToInitialValues();
    EXPECT_EQ(realValue(set, "/tempo/"), 100.0);
    EXPECT_EQ(dynamic_cast<IntegerParameter&>(*set.getParameter("/n/")).getValue(), 4);
}

TEST(ParameterSetTest, LoadCopiesSavedValuesOnly) {
    ParameterSet own, other;
    for (auto& record : clockRecords()) {
        own.createAndAddParameter(std::move(record));
    }
    for (auto& record : clockRecords()) {
        other.createAndAddParameter(std::move(record));
    }
    dynamic_cast<RealParameter&>(*other.getParameter("/tempo/")).setValue(60.0);
    dynamic_cast<BoolParameter&>(*other.getParameter("/transport/")).setValue(false); // not saved
    dynamic_cast<IntegerParameter&>(*other.getParameter("/numerator/")).setValue(3);
    // The own limit drops to 8 while the other set still accepts 16. load passes over the refused
    // value without throwing, and the own 1 stays.
    dynamic_cast<RealParameter&>(*own.getParameter("/loop/end/")).getProperties().setMaximumValue(8.0);
    dynamic_cast<RealParameter&>(*other.getParameter("/loop/end/")).setValue(16.0); // beyond the own range

    own.load(other);
    EXPECT_EQ(realValue(own, "/tempo/"), 60.0);
    EXPECT_EQ(dynamic_cast<IntegerParameter&>(*own.getParameter("/numerator/")).getValue(), 3);
    EXPECT_TRUE(dynamic_cast<BoolParameter&>(*own.getParameter("/transport/")).getValue());
    EXPECT_EQ(realValue(own, "/loop/end/"), 1.0);
}

TEST(ParameterSetTest, LoadStopsAtASavedIdTheOtherSetLacks) {
    ParameterSet own, other;
    own.createAndAddParameter(real("/a/", 0, 10, 0));
    own.createAndAddParameter(real("/missing/", 0, 10, 0));
    // Character order would put /c/ before /missing/. That /c/ is still 0 after the failed load
    // shows that load goes by the order of addition.
    own.createAndAddParameter(real("/c/", 0, 10, 0));
    other.createAndAddParameter(real("/a/", 0, 10, 1));
    other.createAndAddParameter(real("/c/", 0, 10, 3));
    EXPECT_THAT([&] { own.load(other); }, ThrowsMessage<MusicProcessorError>(StrEq(COPY_MESSAGE)));
    // A failed load is not undone: what was copied before the stop remains.
    EXPECT_EQ(realValue(own, "/a/"), 1.0);
    EXPECT_EQ(realValue(own, "/c/"), 0.0);

    // Once the own record is marked as not saved, its ID is no longer needed in the other set, and
    // load gets through to /c/.
    own.getParameter("/missing/")->getProperties().setSave(false);
    own.load(other);
    EXPECT_EQ(realValue(own, "/c/"), 3.0);

    ParameterSet otherKind;
    // The ID is found this time, so it is the class of the parameter that makes the copy fail.
    otherKind.createAndAddParameter(integer("/a/", 0, 10, 1));
    EXPECT_THAT([&] { own.load(otherKind); }, ThrowsMessage<MusicProcessorError>(StrEq(COPY_MESSAGE)));
}
