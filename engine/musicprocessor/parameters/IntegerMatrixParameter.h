#pragma once

#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/Parameter.h"

namespace engine {

/// A parameter holding rows by columns of signed 32-bit integers, each cell within the record's range.
/// Cells are addressed against the record's current rows and columns. When the record's shape is changed
/// after the storage was made, reading sees the cells outside the old storage as 0, and the first write
/// reshapes the storage to the record (cells in both shapes keep their values, new ones are 0).
class IntegerMatrixParameter : public Parameter {
public:
    /// Makes the storage of the record's shape at its initial value; the last changed cell is (0, 0).
    explicit IntegerMatrixParameter(std::unique_ptr<IntegerMatrixParameterProperties> properties);

    IntegerMatrixParameterProperties& getProperties() override { return *_properties; }
    const IntegerMatrixParameterProperties& getProperties() const override { return *_properties; }
    /// Takes an IntegerMatrixParameterProperties record (otherwise MusicProcessorError), makes fresh
    /// storage of its shape with every cell 0 and then applies its initial value.
    void setProperties(std::unique_ptr<ParameterProperties> properties) override;
    /// Every cell, row by row, to the record's default value.
    Parameter& setToDefaultValue() override;
    /// Every cell, row by row, to the record's initial value.
    Parameter& setToInitialValue() override;
    /// The cells of the record's shape, row by row, joined with ",".
    std::string getValueAsString() const override;
    /// Copies every cell of the own shape from another matrix parameter; true only when every cell was
    /// accepted. A cell the other parameter lacks raises MusicProcessorError, after the cells before it.
    bool copyValueFrom(const Parameter* other) override;
    /// Sets every cell from a text of rows x columns numbers separated by ","; false, with nothing changed,
    /// when the text does not convert.
    bool setValueFromString(const std::string& text) override;

    /// The cell; a row or column outside the record's shape raises MusicProcessorError.
    int32_t getValue(uint32_t row, uint32_t column) const;
    /// True when the cell lies within the record's shape and the value within its range (otherwise false,
    /// no error). A changed cell becomes the last changed cell and the listeners are told, once per cell.
    bool setValue(uint32_t row, uint32_t column, int32_t value);
    uint32_t getLastChangedRow() const { return _lastChangedRow; }
    uint32_t getLastChangedColumn() const { return _lastChangedColumn; }

private:
    bool storageHasRecordShape() const;
    void makeZeroStorage();
    void reshapeStorageToRecord();
    Parameter& setEveryCell(int32_t value);

    std::unique_ptr<IntegerMatrixParameterProperties> _properties;
    IntegerMatrix _values;
    uint32_t _lastChangedRow = 0;
    uint32_t _lastChangedColumn = 0;
};

} // namespace engine
