/*
 * Looks up each listed property by name in its class's static meta-object and checks that it
 * exists and cannot be written, so no view or popup has to be created.
 */
#include "app/components/ToggleImageButton.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "app/views/popups/ProgressDisplayPopup.h"

#include <QCoreApplication>
#include <QMetaProperty>

#include <gtest/gtest.h>

// State that belongs to a handler (the recorder's, a row's, a progress popup's owner's) is read by the
// layouts and written only by C++.
TEST(HandlerState, NoLayoutCanWriteIt) {
    struct Case {
        const QMetaObject* meta;
        const char* property;
    };
    for (const Case& c : {Case{&app::HomeViewPresenter::staticMetaObject, "isRecording"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "isPlaying"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "myFile"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "currentState"},
                          Case{&app::ToggleImageButton::staticMetaObject, "currentState"},
                          Case{&app::ProgressDisplayPopup::staticMetaObject, "action"},
                          Case{&app::ProgressDisplayPopup::staticMetaObject, "pct"},
                          Case{&app::AlertPopup::staticMetaObject, "message"}}) {
        const QMetaProperty property = c.meta->property(c.meta->indexOfProperty(c.property));
        // An unknown name gives index -1 and an invalid QMetaProperty, which also reports itself
        // as not writable. Without this assertion, a renamed or removed property would pass the
        // check below unnoticed.
        ASSERT_TRUE(property.isValid()) << c.meta->className() << "." << c.property;
        EXPECT_FALSE(property.isWritable()) << c.meta->className() << "." << c.property;
    }
}

int main(int argc, char** argv) {
    // The application object is created before the tests run and lives until RUN_ALL_TESTS() has
    // given its result.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
