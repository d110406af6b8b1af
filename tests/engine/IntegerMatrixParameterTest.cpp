/*
 * Builds small integer matrices and checks how cells are read, written, copied and turned into
 * text, and which changes reach a listener. Writes outside the shape or range return false, while
 * reads outside the shape throw. The parameter takes its shape from a properties record that can
 * be altered later, so the last tests change the record first and then look at how the stored
 * cells follow. The text form, row after row, serves as the check of the whole content.
 */
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

const char* const NO_CELL = "Trying to get a nonexisting row,collumn value from the IntegerMatrixParameter";

// The initial value is passed twice, as the default and as the initial value, so a fresh matrix
// already equals its default. Tests that need the two to differ change the record afterwards.
std::unique_ptr<IntegerMatrixParameter> matrix(uint32_t rows, uint32_t columns, int32_t initial = 0,
                                               int32_t minimum = -100, int32_t maximum = 100) {
    return std::make_unique<IntegerMatrixParameter>(std::make_unique<IntegerMatrixParameterProperties>(
        "/m/", "", "", "", "", "", false, 0, initial, initial, minimum, maximum, rows, columns));
}

/// Notes the cell that the parameter reports as changed, at each notification.
struct CellListener : IParameterChangeListener {
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    void onParameterChange(Parameter& parameter) override {
        // The cast is unchecked; it holds because this listener is added to matrix parameters
        // only.
        const auto& m = static_cast<IntegerMatrixParameter&>(parameter);
        cells.emplace_back(m.getLastChangedRow(), m.getLastChangedColumn());
    }
};

} // namespace

TEST(IntegerMatrixParameterTest, CellsOutsideTheShapeAreRefusedOrFail) {
    const auto m = matrix(2, 3);
    // Rows run from 0 to 1 and columns from 0 to 2, so row 2 and column 3 are the first ones
    // outside. The third call has a valid cell but a value one above the maximum of 100.
    EXPECT_FALSE(m->setValue(2, 0, 5));
    EXPECT_FALSE(m->setValue(0, 3, 5));
    EXPECT_FALSE(m->setValue(0, 0, 101));
    EXPECT_THAT([&] { m->getValue(2, 0); }, ThrowsMessage<MusicProcessorError>(StrEq(NO_CELL)));
    EXPECT_THAT([&] { m->getValue(0, 3); }, ThrowsMessage<MusicProcessorError>(StrEq(NO_CELL)));
    EXPECT_EQ(m->getValueAsString(), "0,0,0,0,0,0");
}

TEST(IntegerMatrixParameterTest, EachChangedCellNotifiesOnceWithItsPlace) {
    const auto m = matrix(2, 3, 7);
    EXPECT_EQ(m->getValue(1, 2), 7);
    EXPECT_EQ(m->getLastChangedRow(), 0u); // the constructor resets the place after the initial value
    EXPECT_EQ(m->getLastChangedColumn(), 0u);
    CellListener listener;
    m->addListener(listener);
    EXPECT_TRUE(m->setValue(1, 2, -4));
    // Setting an equal value still returns true: the result tells whether the value is acceptable,
    // not whether it changed.
    EXPECT_TRUE(m->setValue(1, 2, -4)); // unchanged: nobody told
    EXPECT_EQ(listener.cells, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
    EXPECT_EQ(m->getValue(1, 2), -4);

    listener.cells.clear();
    m->setToDefaultValue(); // only (1, 2) differs from the default 7
    EXPECT_EQ(listener.cells, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
    m->getProperties().setDefaultValue(1);
    listener.cells.clear();
    m->setToDefaultValue();
    // All six cells held 7 and now become 1, so each one notifies; the last is the bottom right
    // cell.
    EXPECT_EQ(listener.cells.size(), 6u);
    EXPECT_EQ(listener.cells.back(), (std::pair<uint32_t, uint32_t>{1, 2}));
}

TEST(IntegerMatrixParameterTest, TextFillsTheCellsRowByRow) {
    const auto m = matrix(2, 2);
    EXPECT_TRUE(m->setValueFromString("1,2,3,4"));
    EXPECT_EQ(m->getValue(0, 0), 1);
    EXPECT_EQ(m->getValue(0, 1), 2);
    EXPECT_EQ(m->getValue(1, 0), 3);
    EXPECT_EQ(m->getValue(1, 1), 4);
    EXPECT_EQ(m->getValueAsString(), "1,2,3,4");
    CellListener listener;
    m->addListener(listener);
    // Too few values, too many, one above 100, and no numbers at all. In the third text the
    // leading nines are valid, so the unchanged content below shows that no cell is written before
    // the whole text has been accepted.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "9,9,9,999", "a,b,c,d"}) {
        EXPECT_FALSE(m->setValueFromString(bad)) << bad;
    }
    EXPECT_EQ(m->getValueAsString(), "1,2,3,4");
    EXPECT_TRUE(listener.cells.empty());
}

TEST(IntegerMatrixParameterTest, CopyValueFromCopiesEveryOwnCell) {
    const auto target = matrix(2, 2);
    // The wider range lets the source hold 500, which the target with its maximum of 100 must
    // refuse.
    const auto source = matrix(2, 2, 0, -1000, 1000);
    source->setValueFromString("5,500,6,7");
    EXPECT_FALSE(target->copyValueFrom(source.get())); // 500 is outside the target's range
    EXPECT_EQ(target->getValueAsString(), "5,0,6,7");  // the other cells are copied all the same
    source->setValue(0, 1, 8);
    EXPECT_TRUE(target->copyValueFrom(source.get()));
    EXPECT_EQ(target->getValueAsString(), "5,8,6,7");

    const auto smaller = matrix(1, 2, 9);
    // The copy goes over the target's cells. Row 0 exists in the 1 by 2 source and gives 9,9;
    // reading row 1 then throws, and the cells already written are not rolled back.
    EXPECT_THAT([&] { target->copyValueFrom(smaller.get()); },
                ThrowsMessage<MusicProcessorError>(StrEq(NO_CELL)));
    EXPECT_EQ(target->getValueAsString(), "9,9,6,7"); // the first row was copied before the failure

    IntegerParameter integer(std::make_unique<IntegerParameterProperties>("/i/"));
    EXPECT_THAT([&] { target->copyValueFrom(&integer); },
                ThrowsMessage<MusicProcessorError>(
                    StrEq("Trying to copy a value from a parameter of a different type.")));
}

TEST(IntegerMatrixParameterTest, RecordShapeChangedAfterwardsKeepsAccessInsideTheStorage) {
    const auto m = matrix(2, 2);
    m->setValueFromString("1,2,3,4");
    IntegerMatrixParameterProperties& record = m->getProperties();

    // Changing the record does not touch the stored cells, so shape and storage disagree until the
    // next write.
    record.setNumberRows(3).setNumberColumns(3);
    EXPECT_EQ(m->getValue(2, 2), 0); // not stored yet: reads as 0
    // Cells keep their row and column, not their position in the text: 3 was third and is now
    // fourth, because row 0 has gained a column that reads as 0.
    EXPECT_EQ(m->getValueAsString(), "1,2,0,3,4,0,0,0,0");
    EXPECT_TRUE(m->setValue(2, 1, 5)); // the write reshapes, keeping the cells both shapes share
    // Cell (2, 1) is at 2 * 3 + 1 = 7, the eighth number.
    EXPECT_EQ(m->getValueAsString(), "1,2,0,3,4,0,0,5,0");

    record.setNumberRows(1).setNumberColumns(2);
    EXPECT_EQ(m->getValueAsString(), "1,2");
    // Row 1 was part of the earlier shape, but the record's current shape decides.
    EXPECT_FALSE(m->setValue(1, 0, 1));
    EXPECT_THAT([&] { m->getValue(0, 2); }, ThrowsMessage<MusicProcessorError>(StrEq(NO_CELL)));

    // A text for the new shape replaces the storage with one of that shape.
    record.setNumberRows(2).setNumberColumns(1);
    EXPECT_TRUE(m->setValueFromString("7,8"));
    EXPECT_EQ(m->getValueAsString(), "7,8");

    // A record without rows holds nothing and refuses every cell.
    record.setNumberRows(0);
    EXPECT_EQ(m->getValueAsString(), "");
    EXPECT_FALSE(m->setValue(0, 0, 1));
}

TEST(IntegerMatrixParameterTest, SetPropertiesMakesFreshStorageOfTheNewShape) {
    const auto m = matrix(1, 1, 3);
    auto record = std::make_unique<IntegerMatrixParameterProperties>("/n/", "", "", "", "", "", false, 0, 0,
                                                                     0, 0, 9, 2, 2);
    record->setInitialValue(20); // outside the range: the fresh cells stay 0
    m->setProperties(std::move(record));
    EXPECT_EQ(m->getValueAsString(), "0,0,0,0");
    m->getProperties().setInitialValue(2);
    // The new initial value 2 lies within 0 to 9, so this time it reaches all four cells.
    m->setToInitialValue();
    EXPECT_EQ(m->getValueAsString(), "2,2,2,2");
}
