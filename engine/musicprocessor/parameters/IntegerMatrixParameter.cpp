/*
 * Stores a matrix of integers and keeps it in step with a record whose shape can change underneath
 * it. Writes of single cells, whole fills, copies and texts all end in setValue(), which checks
 * range and shape, reshapes stale storage and tells the listeners. Reads never reshape; they fill
 * in 0 for cells the storage lacks.
 */
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"

#include "engine/musicprocessor/MusicProcessorError.h"

#include <typeinfo>

namespace engine {

IntegerMatrixParameter::IntegerMatrixParameter(std::unique_ptr<IntegerMatrixParameterProperties> properties) {
    setProperties(std::move(properties));
    // Applying the initial value may have moved the last changed cell: a 2 x 3 matrix starting at
    // 1 leaves it at (1, 2).
    _lastChangedRow = 0;
    _lastChangedColumn = 0;
}

void IntegerMatrixParameter::setProperties(std::unique_ptr<ParameterProperties> properties) {
    // A null record also ends up in the error, as the cast of a null pointer gives null. Ownership
    // stays with the argument until the type is known, so a refused record is freed and the
    // current one remains.
    auto* own = dynamic_cast<IntegerMatrixParameterProperties*>(properties.get());
    if (own == nullptr) {
        throw MusicProcessorError(
            "Illegal ParameterProperties supplied to IntegerMatrixParameter.setProperties");
    }
    properties.release();
    _properties.reset(own);
    // Zeros come first because setValue() refuses an initial value outside the range, and the
    // cells then stay 0.
    makeZeroStorage();
    setToInitialValue();
}

Parameter& IntegerMatrixParameter::setToDefaultValue() {
    return setEveryCell(_properties->getDefaultValue());
}

Parameter& IntegerMatrixParameter::setToInitialValue() {
    return setEveryCell(_properties->getInitialValue());
}

// Refusals by setValue() are ignored here, and listeners hear of each cell that changes, not of
// the fill as a whole.
Parameter& IntegerMatrixParameter::setEveryCell(int32_t value) {
    for (uint32_t row = 0; row < _properties->getNumberRows(); ++row) {
        for (uint32_t column = 0; column < _properties->getNumberColumns(); ++column) {
            setValue(row, column, value);
        }
    }
    return *this;
}

std::string IntegerMatrixParameter::getValueAsString() const {
    if (storageHasRecordShape()) {
        return _properties->convertToString(_values);
    }
    // A const read cannot reshape the storage, so the record's shape is assembled in a copy:
    // stored 5,6 in one row under a 2 x 2 record gives "5,6,0,0".
    IntegerMatrix cells(_properties->getNumberRows(), std::vector<int32_t>(_properties->getNumberColumns()));
    for (uint32_t row = 0; row < cells.size(); ++row) {
        for (uint32_t column = 0; column < cells[row].size(); ++column) {
            cells[row][column] = getValue(row, column);
        }
    }
    return _properties->convertToString(cells);
}

bool IntegerMatrixParameter::copyValueFrom(const Parameter* other) {
    // The exact type is compared, so a derived class does not match its base; this is what permits
    // the static_cast below.
    if (other == nullptr || typeid(*other) != typeid(*this)) {
        throw MusicProcessorError("Trying to copy a value from a parameter of a different type.");
    }
    const auto& source = static_cast<const IntegerMatrixParameter&>(*other);
    bool everyCellAccepted = true;
    for (uint32_t row = 0; row < _properties->getNumberRows(); ++row) {
        for (uint32_t column = 0; column < _properties->getNumberColumns(); ++column) {
            // setValue() stands left of && so that it still runs after an earlier cell was
            // refused.
            everyCellAccepted = setValue(row, column, source.getValue(row, column)) && everyCellAccepted;
        }
    }
    return everyCellAccepted;
}

bool IntegerMatrixParameter::setValueFromString(const std::string& text) {
    IntegerMatrix cells;
    try {
        // The whole text is converted and checked before any cell is touched.
        cells = _properties->convertFromString(text);
    } catch (const MusicProcessorError&) {
        return false;
    }
    if (!storageHasRecordShape()) {
        makeZeroStorage();
    }
    for (uint32_t row = 0; row < cells.size(); ++row) {
        for (uint32_t column = 0; column < cells[row].size(); ++column) {
            setValue(row, column, cells[row][column]);
        }
    }
    return true;
}

int32_t IntegerMatrixParameter::getValue(uint32_t row, uint32_t column) const {
    // Outside the record is an error; inside the record but outside older storage is a 0.
    if (row >= _properties->getNumberRows() || column >= _properties->getNumberColumns()) {
        throw MusicProcessorError(
            "Trying to get a nonexisting row,collumn value from the IntegerMatrixParameter");
    }
    if (row >= _values.size() || column >= _values[row].size()) {
        return 0;
    }
    return _values[row][column];
}

bool IntegerMatrixParameter::setValue(uint32_t row, uint32_t column, int32_t value) {
    if (value < _properties->getMinimumValue() || value > _properties->getMaximumValue() ||
        row >= _properties->getNumberRows() || column >= _properties->getNumberColumns()) {
        return false;
    }
    // Follows the checks, so a refused write leaves old storage as it is, and precedes the
    // indexing, which needs the record's shape.
    if (!storageHasRecordShape()) {
        reshapeStorageToRecord();
    }
    if (_values[row][column] != value) {
        _values[row][column] = value;
        _lastChangedRow = row;
        _lastChangedColumn = column;
        // Told last, so a listener asking for the last changed cell gets this one.
        notifyListeners();
    }
    return true;
}

bool IntegerMatrixParameter::storageHasRecordShape() const {
    // The first row speaks for all, since both functions below give every row the same length.
    return _values.size() == _properties->getNumberRows() &&
           (_values.empty() || _values.front().size() == _properties->getNumberColumns());
}

void IntegerMatrixParameter::makeZeroStorage() {
    _values.assign(_properties->getNumberRows(), std::vector<int32_t>(_properties->getNumberColumns(), 0));
}

void IntegerMatrixParameter::reshapeStorageToRecord() {
    // Added rows arrive empty and get their zeros in the loop. Going from 2 x 2 with 1,2,3,4 to 3
    // x 1 leaves 1,3,0.
    _values.resize(_properties->getNumberRows());
    for (auto& row : _values) {
        row.resize(_properties->getNumberColumns(), 0);
    }
}

} // namespace engine
