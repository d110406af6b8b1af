import QtQuick
import TackPiano

// The library callout's look: a flat, square box (no inset, no shadow, no gradient, corner radius 0, no
// frame) with a 1-pixel border, and its BoxyCalloutArrow on the side of the control it belongs to, with
// the same border and no gap to the box. The content fills the box; the border is drawn over it.
Item {
    id: skin
    property bool arrowPointsUp: true
    // The arrow's left edge along the box, in pixels.
    property real arrowX: 0
    property color backgroundColor: Style.chromeColor
    property color arrowColor: backgroundColor
    property color borderColor: Style.calloutBorder
    readonly property real borderWidth: 1
    readonly property alias arrow: arrow
    default property alias content: box.data

    readonly property real arrowHeight: arrow.arrowHeight * Style.s

    Rectangle {
        id: box
        x: 0
        y: skin.arrowPointsUp ? skin.arrowHeight : 0
        width: skin.width
        height: skin.height - skin.arrowHeight
        color: skin.backgroundColor
        radius: 0
        border.width: 0
        clip: true
    }
    Rectangle {
        id: border
        anchors.fill: box
        color: "transparent"
        radius: 0
        border.color: skin.borderColor
        border.width: skin.borderWidth
    }
    BoxyCalloutArrow {
        id: arrow
        x: skin.arrowX
        // The base lies on the box's border line, covering it, so the two shapes join without a gap.
        y: skin.arrowPointsUp ? skin.arrowHeight - height + skin.borderWidth : box.height - skin.borderWidth
        width: arrowWidth * Style.s
        height: skin.arrowHeight + skin.borderWidth
        pointsUp: skin.arrowPointsUp
        color: skin.arrowColor
        borderColor: skin.borderColor
        borderWidth: skin.borderWidth
    }
}
