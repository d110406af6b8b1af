import QtQuick
import TackPiano

// The keyboard focus ring, one look for every control: a line Style.focusRingWidth wide around its
// parent, `inset` inside the parent's edges (negative: outside them). The control says when it shows
// (visible), and may round its corners (radius) or draw it in another colour on light backgrounds.
Rectangle {
    property real inset: 0
    property color ringColor: Style.focusRing

    anchors.fill: parent
    anchors.margins: inset
    color: "transparent"
    border.color: ringColor
    border.width: Style.focusRingWidth * Style.s
}
