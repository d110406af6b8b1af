import QtQuick
import TackPiano

// The splash image, zoomed to fill the window (proportions kept, the overflow cropped), shown for at least
// `minimumMs` and then faded out. It takes all input while it shows.
Rectangle {
    id: splash
    property int minimumMs: 2000
    signal dismissed()

    color: Style.background
    z: 100
    // The keys too: Tab and the note keys would reach the hidden home screen.
    Keys.onPressed: (event) => { event.accepted = true }
    // (Under a compositor without a seat there are no keys, and focus cannot be given: TackPiano.canTakeFocus.)
    Component.onCompleted: if (TackPiano.canTakeFocus()) forceActiveFocus()
    Accessible.role: Accessible.Pane
    Accessible.name: "TackPiano is starting"

    Image {
        anchors.fill: parent
        source: "assets/images/splash.svg"
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.max(width, height) * 1.2
        sourceSize.height: Math.max(width, height) * 1.2
        smooth: true
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }
    MultiPointTouchArea {
        anchors.fill: parent
    }
    Timer {
        interval: splash.minimumMs
        running: true
        onTriggered: fade.start()
    }
    NumberAnimation {
        id: fade
        target: splash
        property: "opacity"
        to: 0
        duration: 300
        onFinished: {
            splash.visible = false
            splash.dismissed()
        }
    }
}
