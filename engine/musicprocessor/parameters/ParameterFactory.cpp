/*
 * Makes a parameter in two steps: the properties factory turns the type name into a default
 * record, then the same name selects the parameter class that takes the record over. The two
 * choices must agree, because the record is cast without a check.
 */
#include "engine/musicprocessor/parameters/ParameterFactory.h"

#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/ParameterPropertiesFactory.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/StringParameter.h"

namespace engine {

namespace {

// The properties class is deduced from what the kind's getProperties returns. The static_cast is
// valid only if the record really is of that class; ownership passes from the released pointer
// straight into the new unique_ptr.
template <typename ParameterKind>
std::unique_ptr<Parameter> makeOn(std::unique_ptr<ParameterProperties> record) {
    using Properties = std::remove_reference_t<decltype(std::declval<ParameterKind&>().getProperties())>;
    return std::make_unique<ParameterKind>(
        std::unique_ptr<Properties>(static_cast<Properties*>(record.release())));
}

} // namespace

std::unique_ptr<Parameter> ParameterFactory::create(const std::string& typeName) {
    std::unique_ptr<ParameterProperties> record = ParameterPropertiesFactory::create(typeName);
    // The properties factory has refused every name but the five, and made a record of the named kind.
    if (typeName == BoolParameterProperties::TYPE) {
        return makeOn<BoolParameter>(std::move(record));
    }
    if (typeName == IntegerParameterProperties::TYPE) {
        return makeOn<IntegerParameter>(std::move(record));
    }
    if (typeName == IntegerMatrixParameterProperties::TYPE) {
        return makeOn<IntegerMatrixParameter>(std::move(record));
    }
    if (typeName == RealParameterProperties::TYPE) {
        return makeOn<RealParameter>(std::move(record));
    }
    // Reached by "String", the one name left. A further kind needs its own test above, or its
    // record would be cast to the string class here.
    return makeOn<StringParameter>(std::move(record));
}

} // namespace engine
