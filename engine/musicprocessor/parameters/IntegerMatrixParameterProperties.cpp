/*
 * Describes a matrix parameter and converts whole matrices to and from a flat, comma-separated
 * text. The text carries no row breaks, so reading it back relies on the record's current row and
 * column counts. Conversion is all or nothing: a wrong count or one bad cell raises the error and
 * no matrix is returned.
 */
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"

#include "engine/util/NumberText.h"

#include <algorithm>
#include <string_view>

namespace engine {

IntegerMatrixParameterProperties::IntegerMatrixParameterProperties(
    const std::string& id, const std::string& name, const std::string& shortName,
    const std::string& description, const std::string& shortDescription, const std::string& unit,
    bool realTimeFlag, int32_t ioDirection, int32_t initialValue, int32_t defaultValue, int32_t minimumValue,
    int32_t maximumValue, uint32_t numberRows, uint32_t numberColumns,
    std::unique_ptr<ParameterNormalizer> normalizer, bool smoothingFlag, bool randomizationFlag, bool save)
    : RangedParameterProperties("IntegerParameterProperties", id, name, shortName, description,
                                shortDescription, unit, realTimeFlag, ioDirection, initialValue, defaultValue,
                                minimumValue, maximumValue, std::move(normalizer), smoothingFlag,
                                randomizationFlag, save),
      _nRows(numberRows), _nColumns(numberColumns) {
    // Runs after the base class has checked the id and the range, so those errors surface first.
    if (numberRows == 0 || numberColumns == 0) {
        throw MusicProcessorError(
            "Columns or rows is not valid IntegerParameterProperties.IntegerParameterProperties");
    }
}

// Only the record changes here; a matrix parameter holding it adapts its storage at its next
// accepted write.
IntegerMatrixParameterProperties& IntegerMatrixParameterProperties::setNumberRows(uint32_t numberRows) {
    _nRows = numberRows;
    return *this;
}

IntegerMatrixParameterProperties& IntegerMatrixParameterProperties::setNumberColumns(uint32_t numberColumns) {
    _nColumns = numberColumns;
    return *this;
}

// Follows the shape of the given matrix, not the record's: rows 1,2 and 3,4 become "1,2,3,4", and
// a matrix without cells gives an empty text.
std::string IntegerMatrixParameterProperties::convertToString(const IntegerMatrix& values) const {
    std::string text;
    bool first = true;
    for (const auto& row : values) {
        for (int32_t cell : row) {
            if (!first) {
                text += ',';
            }
            text += std::to_string(cell);
            first = false;
        }
    }
    return text;
}

IntegerMatrix IntegerMatrixParameterProperties::convertFromString(const std::string& text) const {
    const MusicProcessorError failure("IntegermatrixParameterProperties.convertFromString failed");
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits.
    const uint64_t cells = uint64_t(_nRows) * uint64_t(_nColumns);
    // Count first, so a text of the wrong length is refused before any storage is made.
    const uint64_t pieces = uint64_t(std::count(text.begin(), text.end(), ',')) + 1;
    // A 2 x 2 record needs exactly three commas. An empty text still counts as one piece.
    if (pieces != cells) {
        throw failure;
    }
    IntegerMatrix values(_nRows, std::vector<int32_t>(_nColumns, 0));
    std::string_view rest(text);
    for (uint32_t row = 0; row < _nRows; ++row) {
        for (uint32_t column = 0; column < _nColumns; ++column) {
            const size_t comma = rest.find(',');
            // For the last piece comma is npos, and substr then takes all that is left. With
            // "7,-2" the pieces are "7", then "-2".
            const std::optional<int32_t> value = readLeadingInt32(rest.substr(0, comma));
            if (!value || *value < getMinimumValue() || *value > getMaximumValue()) {
                throw failure;
            }
            values[row][column] = *value;
            // Steps past the comma; after the last piece the view becomes empty, as npos + 1 would
            // wrap to 0 and start over.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return values;
}

} // namespace engine
