import QtQuick
import TackPiano

// The action bar's background: one flat rectangle of chromeColor at backgroundAlpha, no border,
// gradient or shadow.
Item {
    property color chromeColor: Style.chromeColor
    property real backgroundAlpha: Style.backgroundAlpha

    Rectangle {
        x: 0
        y: 0
        width: parent.width
        height: parent.height
        color: parent.chromeColor
        opacity: parent.backgroundAlpha
        border.width: 0
    }
}
