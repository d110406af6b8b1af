#pragma once

#include "engine/musicprocessor/parameters/RangedParameterProperties.h"

#include <vector>

namespace engine {

/// A matrix of signed 32-bit integers as a list of rows of equal length.
using IntegerMatrix = std::vector<std::vector<int32_t>>;

/// The record of an IntegerMatrixParameter: its rows and columns and one range, default and initial value
/// for every cell. The normalizer is only carried: the matrix parameter has no normalized access.
class IntegerMatrixParameterProperties
    : public RangedParameterProperties<IntegerMatrixParameterProperties, int32_t> {
public:
    static constexpr std::string_view TYPE = "IntegerMatrix";
    /// The most cells a record read from XML may claim (4 MiB of values), a dimension of 0 counting as 1.
    static constexpr std::uint32_t MAX_XML_MATRIX_CELLS = 1u << 20;

    /// Raises MusicProcessorError for an empty id, a maximum below the minimum, a default or initial value
    /// outside the range (with the integer record's messages), or no rows or no columns.
    explicit IntegerMatrixParameterProperties(
        const std::string& id, const std::string& name = "", const std::string& shortName = "",
        const std::string& description = "", const std::string& shortDescription = "",
        const std::string& unit = "", bool realTimeFlag = false, int32_t ioDirection = IODirection::HIDDEN,
        int32_t initialValue = 0, int32_t defaultValue = 0, int32_t minimumValue = 0,
        int32_t maximumValue = 1, uint32_t numberRows = 1, uint32_t numberColumns = 1,
        std::unique_ptr<ParameterNormalizer> normalizer = nullptr, bool smoothingFlag = false,
        bool randomizationFlag = false, bool save = true);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }
    /// The XML form (the ParameterProperties element); reading stores what it finds, unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

    uint32_t getNumberRows() const { return _nRows; }
    IntegerMatrixParameterProperties& setNumberRows(uint32_t numberRows);
    uint32_t getNumberColumns() const { return _nColumns; }
    IntegerMatrixParameterProperties& setNumberColumns(uint32_t numberColumns);

    /// Every cell, row by row, in decimal, joined with "," and no spaces.
    std::string convertToString(const IntegerMatrix& values) const;
    /// Splits the text at every ","; there must be rows x columns pieces, each an integer text (as read by
    /// readLeadingInt32) within the range. The result has the record's shape, filled
    /// row by row. Otherwise raises MusicProcessorError "IntegermatrixParameterProperties.convertFromString
    /// failed".
    IntegerMatrix convertFromString(const std::string& text) const;

private:
    uint32_t _nRows;
    uint32_t _nColumns;
};

} // namespace engine
