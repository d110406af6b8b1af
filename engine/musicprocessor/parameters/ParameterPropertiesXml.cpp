// The XML form of the properties records: a ParameterProperties element with the common part, then the
// kind's range, values and normalizer. Reading stores what it finds without the constructors' checks.
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/ParameterNormalizer.h"
#include "engine/musicprocessor/parameters/ParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"
#include "engine/serialization/XmlFields.h"
#include "engine/util/XmlUtils.h"

#include <algorithm>
#include <string>

namespace engine {

namespace {

// Shared by the integer and the matrix record. A template because the two have no common base
// holding the range: each derives from its own instantiation of RangedParameterProperties.
template <typename Record> void writeIntegerRange(XmlElement& element, const Record& record) {
    element.appendTextChild("minimumValue", XmlUtils::integerToText(record.getMinimumValue()))
        .appendTextChild("maximumValue", XmlUtils::integerToText(record.getMaximumValue()))
        .appendTextChild("defaultValue", XmlUtils::integerToText(record.getDefaultValue()))
        .appendTextChild("initialValue", XmlUtils::integerToText(record.getInitialValue()));
}

// Counterpart of writeIntegerRange; the child names must stay the same in both.
template <typename Record> void readIntegerRange(const XmlElement& element, Record& record) {
    // The four values go in one at a time, so the record may pass through an impossible range: a 0
    // to 1 record reading 5 to 9 is briefly 5 to 1. This works only because the setters do not
    // compare the values with each other.
    record.setMinimumValue(XmlFields::int32(element, "minimumValue"));
    record.setMaximumValue(XmlFields::int32(element, "maximumValue"));
    record.setDefaultValue(XmlFields::int32(element, "defaultValue"));
    record.setInitialValue(XmlFields::int32(element, "initialValue"));
}

// A missing normalizer element, or one without a type, gives a new linear normalizer.
template <typename Record> void readNormalizer(const XmlElement& element, Record& record) {
    // An unknown type name raises MusicProcessorError inside createFromXml, before setNormalizer
    // is reached: the record then keeps its earlier normalizer, although the fields read before
    // this step are already replaced.
    record.setNormalizer(ParameterNormalizer::createFromXml(element.findChild("ParameterNormalizer")));
}

} // namespace

// Called first by each kind's override, which appends its own children to the element returned
// here. The save flag itself is not written: an element exists only for a record whose flag is on.
XmlElement ParameterProperties::serializeToXML() const {
    // The null element is also the signal to the overrides, which test isNull and hand it on
    // instead of adding to it.
    if (!_save) {
        return {};
    }
    XmlElement element("ParameterProperties");
    // getType is virtual, so the text is that of the concrete kind, such as "IntegerMatrix".
    // Reading never looks at it: the class of a record is fixed before its element is read.
    element.appendTextChild("type", getType())
        .appendTextChild("id", _id)
        .appendTextChild("name", _name)
        .appendTextChild("shortName", _shortName)
        .appendTextChild("description", _description)
        .appendTextChild("shortDescription", _shortDescription)
        .appendTextChild("unit", _unit)
        .appendTextChild("realTimeFlag", XmlUtils::flagToText(_realTimeFlag))
        .appendTextChild("ioDirection", XmlUtils::integerToText(_ioDirection))
        .appendTextChild("smoothingFlag", XmlUtils::flagToText(_smoothingFlag))
        .appendTextChild("randomizationFlag", XmlUtils::flagToText(_randomizationFlag))
        .appendTextChild("normalizationFlag", XmlUtils::flagToText(_normalizationFlag));
    return element;
}

// Called first by each kind's override. The early return leaves only this common part, so for a
// record with the save flag off the override still goes on to read its range, values and
// normalizer.
void ParameterProperties::unserializeFromXML(const XmlElement& element) {
    if (!_save) {
        return;
    }
    // Field by field, so that a missing child leaves the fields before it read.
    _id = XmlFields::text(element, "id");
    _name = XmlFields::text(element, "name");
    _shortName = XmlFields::text(element, "shortName");
    _description = XmlFields::text(element, "description");
    _shortDescription = XmlFields::text(element, "shortDescription");
    _unit = XmlFields::text(element, "unit");
    _realTimeFlag = XmlFields::flag(element, "realTimeFlag");
    // Taken as a plain number and not compared with the IODirection constants; 3, for example, is
    // both mask bits, 1 | 2, so input and output.
    _ioDirection = XmlFields::int32(element, "ioDirection");
    _smoothingFlag = XmlFields::flag(element, "smoothingFlag");
    _randomizationFlag = XmlFields::flag(element, "randomizationFlag");
    _normalizationFlag = XmlFields::flag(element, "normalizationFlag");
}

XmlElement RealParameterProperties::serializeToXML() const {
    XmlElement element = ParameterProperties::serializeToXML();
    if (element.isNull()) {
        return element;
    }
    element.appendTextChild("minimumValue", XmlUtils::realToText(getMinimumValue()))
        .appendTextChild("maximumValue", XmlUtils::realToText(getMaximumValue()))
        .appendTextChild("defaultValue", XmlUtils::realToText(getDefaultValue()))
        .appendTextChild("initialValue", XmlUtils::realToText(getInitialValue()))
        .appendChild(getNormalizer().serializeToXML());
    return element;
}

void RealParameterProperties::unserializeFromXML(const XmlElement& element) {
    ParameterProperties::unserializeFromXML(element);
    setMinimumValue(XmlFields::real(element, "minimumValue"));
    setMaximumValue(XmlFields::real(element, "maximumValue"));
    setDefaultValue(XmlFields::real(element, "defaultValue"));
    setInitialValue(XmlFields::real(element, "initialValue"));
    // The normalizer's element holds no range, only its type and, for the power kind, its
    // exponent. Positions are worked out from the minimum and maximum of the record it is bound
    // to.
    readNormalizer(element, *this);
}

XmlElement IntegerParameterProperties::serializeToXML() const {
    XmlElement element = ParameterProperties::serializeToXML();
    if (element.isNull()) {
        return element;
    }
    writeIntegerRange(element, *this);
    element.appendChild(getNormalizer().serializeToXML());
    return element;
}

void IntegerParameterProperties::unserializeFromXML(const XmlElement& element) {
    ParameterProperties::unserializeFromXML(element);
    readIntegerRange(element, *this);
    readNormalizer(element, *this);
}

XmlElement IntegerMatrixParameterProperties::serializeToXML() const {
    XmlElement element = ParameterProperties::serializeToXML();
    if (element.isNull()) {
        return element;
    }
    writeIntegerRange(element, *this);
    element.appendTextChild("nRows", XmlUtils::integerToText(getNumberRows()))
        .appendTextChild("nColumns", XmlUtils::integerToText(getNumberColumns()))
        .appendChild(getNormalizer().serializeToXML());
    return element;
}

// The common fields and the integer range are replaced before the shape is looked at, so a refused
// shape leaves those new while the rows, columns and normalizer stay as they were.
void IntegerMatrixParameterProperties::unserializeFromXML(const XmlElement& element) {
    ParameterProperties::unserializeFromXML(element);
    readIntegerRange(element, *this);
    // Both dimensions are held in locals until the check has passed, so the record never gets new
    // rows with old columns.
    const std::uint32_t rows = XmlFields::uint32(element, "nRows");
    const std::uint32_t columns = XmlFields::uint32(element, "nColumns");
    // A document is outside input: a claimed shape of billions of cells would exhaust memory at the
    // matrix's first write, so it is refused here, before anything is stored. A dimension of 0 counts as 1:
    // billions of empty rows, or one row template of billions of cells, cost as much, and every pass over
    // the cells still walks the rows.
    if (static_cast<std::uint64_t>(std::max(rows, 1u)) * std::max(columns, 1u) > MAX_XML_MATRIX_CELLS) {
        // The limit is 1048576 cells: 1024 by 1024 is accepted, 1024 by 1025 gives 1049600 and
        // ends here, and so does 0 by 2000000, counted as 1 by 2000000. The product is taken in 64
        // bits because 65536 by 65536 would wrap to 0 in 32 bits and pass.
        throw MusicProcessorError("IntegerMatrix parameter properties with more than " +
                                  std::to_string(MAX_XML_MATRIX_CELLS) + " cells in xml (" +
                                  std::to_string(rows) + " by " + std::to_string(columns) + ")");
    }
    setNumberRows(rows);
    setNumberColumns(columns);
    readNormalizer(element, *this);
}

XmlElement BoolParameterProperties::serializeToXML() const {
    XmlElement element = ParameterProperties::serializeToXML();
    if (element.isNull()) {
        return element;
    }
    element.appendTextChild("defaultValue", XmlUtils::flagToText(getDefaultValue()))
        .appendTextChild("initialValue", XmlUtils::flagToText(getInitialValue()))
        .appendTextChild("trueRepresentation", getTrueRepresentation())
        .appendTextChild("falseRepresentation", getFalseRepresentation())
        .appendChild(getNormalizer().serializeToXML());
    return element;
}

void BoolParameterProperties::unserializeFromXML(const XmlElement& element) {
    ParameterProperties::unserializeFromXML(element);
    setDefaultValue(XmlFields::flag(element, "defaultValue"));
    setInitialValue(XmlFields::flag(element, "initialValue"));
    // A parameter's value is saved in the record's own words, so these texts must be restored
    // before such a value, "on" for instance, can be read back.
    setTrueRepresentation(XmlFields::text(element, "trueRepresentation"));
    setFalseRepresentation(XmlFields::text(element, "falseRepresentation"));
    readNormalizer(element, *this);
}

// A text record has neither range nor normalizer, so only the two values follow the common part.
XmlElement StringParameterProperties::serializeToXML() const {
    XmlElement element = ParameterProperties::serializeToXML();
    if (element.isNull()) {
        return element;
    }
    element.appendTextChild("defaultValue", getDefaultValue())
        .appendTextChild("initialValue", getInitialValue());
    return element;
}

void StringParameterProperties::unserializeFromXML(const XmlElement& element) {
    ParameterProperties::unserializeFromXML(element);
    setDefaultValue(XmlFields::text(element, "defaultValue"));
    setInitialValue(XmlFields::text(element, "initialValue"));
}

} // namespace engine
