import QtQuick
import QtQuick.Controls.Basic
import TackPiano

// A toolbar button drawn as its picture. The screen decides what pressing and clicking do.
AbstractButton {
    id: button
    property url image
    property string accessibleName
    property string accessibleDescription

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    opacity: enabled ? 1.0 : 0.35

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    // Qt 6.4 does not tell the bus that a Quick item is disabled, so the description says it.
    Accessible.description: enabled ? accessibleDescription : accessibleDescription + " (not available now)"
    // Qt 6.4 buttons ignore the accessibility "Press" action without this; the action reaches a disabled
    // button too, so it checks.
    Accessible.onPressAction: if (button.enabled) button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        color: button.hovered && button.enabled ? Style.hover : "transparent"
        radius: Style.radiusField * Style.s
        anchors.fill: parent
        anchors.margins: 4 * Style.s
    }
    contentItem: Image {
        source: button.image
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        anchors.fill: parent
        anchors.margins: 0.16 * button.width
    }
    // The keyboard focus, always drawn.
    FocusRing {
        inset: 2 * Style.s
        radius: Style.radiusButton * Style.s
        visible: button.visualFocus
    }
}
