import QtQuick
import QtQuick.Controls.Basic
import TackPiano

// A section's label in the tablet screen's navigation column, a tab (TabButton is the control that
// screen readers are told is one). It acts on the press (mouse-down or Space), on Return and on a screen
// reader's press; the view decides which label is highlighted.
TabButton {
    id: label
    property string accessibleName: text
    property bool highlighted: false
    // Compact: a tab in a bar, as wide as its text.
    property bool compact: false
    property color textColor: InfoStyle.text
    signal activated()
    readonly property real s: InfoStyle.s
    // The look of the label as drawn: the highlighted one has text 0xFFC400 on 0x1A1A1A.
    readonly property color color: highlighted ? InfoStyle.highlightBackground : hovered ? InfoStyle.navHover : "transparent"

    height: (compact ? 44 : 64) * s
    implicitWidth: Math.ceil(labelMetrics.advanceWidth) + 2 + 2 * textInset
    readonly property real textInset: (compact ? 14 : 28) * s
    readonly property font labelFont: Qt.font({ family: Style.robotoBold, bold: true,
                                                pixelSize: (compact ? Style.fontM : Style.fontXL) * s })
    padding: 0
    hoverEnabled: true
    checkable: false
    focusPolicy: Qt.StrongFocus
    onPressed: label.activated()

    Accessible.name: accessibleName
    Accessible.selectable: true
    Accessible.selected: highlighted
    // Qt 6.4 buttons ignore the accessibility "Press" action without this.
    Accessible.onPressAction: label.activated()
    // The arrows move along the column, as in any list of tabs.
    Keys.onUpPressed: label.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    Keys.onDownPressed: label.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onReturnPressed: label.activated()
    Keys.onEnterPressed: label.activated()

    background: Rectangle {
        color: label.color
        // The mark beside the highlighted label; compact, under it.
        Rectangle {
            visible: label.highlighted
            width: label.compact ? parent.width : 5 * label.s
            height: label.compact ? 4 * label.s : parent.height
            anchors.bottom: parent.bottom
            color: InfoStyle.highlightText
        }
    }
    contentItem: Item {
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: label.textInset
            width: parent.width - x - (label.compact ? label.textInset : 12 * label.s)
            text: label.text
            color: label.highlighted ? InfoStyle.highlightText : label.textColor
            font: label.labelFont
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    TextMetrics {
        id: labelMetrics
        text: label.text
        font: label.labelFont
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    // The keyboard focus.
    FocusRing {
        inset: 3 * label.s
        radius: Style.radiusLabel * label.s
        visible: label.visualFocus
    }
}
