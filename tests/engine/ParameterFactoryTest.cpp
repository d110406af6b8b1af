/*
 * Asks ParameterFactory for a parameter by type name and checks what comes back: an object of the
 * matching class, on a record with the ID "empty", holding that kind's default value as text.
 * Names outside the table must raise an error instead.
 */
#include "engine/musicprocessor/parameters/ParameterFactory.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/StringParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

using namespace engine;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(ParameterFactoryTest, MakesEachKindOnADefaultRecord) {
    struct Case {
        const char* type;
        const std::type_info& kind;
        const char* value;
    };
    const Case cases[] = {
        {"Bool", typeid(BoolParameter), "false"},
        {"Integer", typeid(IntegerParameter), "0"},
        {"IntegerMatrix", typeid(IntegerMatrixParameter), "0"},
        {"Real", typeid(RealParameter), "0.00000000000000000000"},
        {"String", typeid(StringParameter), ""},
    };
    for (const Case& c : cases) {
        const auto parameter = ParameterFactory::create(c.type);
        // typeid gives the dynamic type only for a dereferenced polymorphic object, so this
        // reference is needed; typeid of the pointer would name the pointer type.
        const Parameter& made = *parameter;
        EXPECT_EQ(typeid(made), c.kind) << c.type;
        EXPECT_EQ(parameter->getProperties().getType(), c.type);
        EXPECT_EQ(parameter->getProperties().getID(), "empty");
        EXPECT_EQ(parameter->getValueAsString(), c.value) << c.type;
    }
    // Matching is exact and case-sensitive: "integer" fails although "Integer" works. The expected
    // message names ParameterPropertiesFactory, the factory of records.
    for (const char* type : {"", "Boolean", "integer", "IntegerMatrixParameter"}) {
        EXPECT_THAT([&] { ParameterFactory::create(type); },
                    ThrowsMessage<MusicProcessorError>(
                        StrEq("Illegal type specified in ParameterPropertiesFactory.create")));
    }
}
