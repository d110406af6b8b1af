import QtQuick
import QtQuick.Window
import TackPiano

// The application window: the home screen, under the splash until the splash's minimum time has passed.
Window {
    id: window
    width: Environment.tablet ? 1280 : 480
    height: 800
    minimumWidth: 360
    minimumHeight: 320
    visible: true
    title: "TackPiano"
    color: Style.background

    TackPianoHomeScreen {
        id: homeView
        objectName: "homeView"
        anchors.fill: parent
        focus: !splash.visible && TackPiano.canTakeFocus()
    }

    // Dialogs, progress and alerts, over the home screen.
    PopupLayerView {
        anchors.fill: parent
        onAllClosed: if (!splash.visible && TackPiano.canTakeFocus()) homeView.forceActiveFocus()
    }

    Splash {
        id: splash
        anchors.fill: parent
        minimumMs: TackPiano.splashMinimumMs
        onDismissed: if (TackPiano.canTakeFocus()) homeView.forceActiveFocus()
    }
}
