import QtQuick
import TackPiano

// Draws one LibCalloutItemRenderer: the play toggle, the name and the stats (date and size). "selected"
// gets the dark orange background with white texts. A press anywhere on the row selects it; the toggle
// plays or stops. The row is one stop of the keyboard: Space or Enter presses its toggle.
FocusScope {
    id: rowView
    property LibCalloutItemRenderer row
    property int rowIndex: -1
    // The LibCalloutView the row sits in.
    property Item callout
    readonly property real s: Style.s
    readonly property bool selected: row ? row.selected : false

    objectName: "libRow" + rowIndex
    activeFocusOnTab: false

    onActiveFocusChanged: {
        if (activeFocus && callout) {
            callout.popup.selectRow(rowIndex)
            callout.ensureVisible(rowView)
        }
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: row && row.myFile ? row.myFile.spokenDescription : ""
    Accessible.description: row && row.isPlaying ? "Playing. Press Space to stop." : "Press Space to play."
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: if (row) row.togglePlayButton.activate()

    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat && row) row.togglePlayButton.activate() }
    Keys.onReturnPressed: if (row) row.togglePlayButton.activate()
    Keys.onEnterPressed: if (row) row.togglePlayButton.activate()
    Keys.onTabPressed: (event) => callout.moveFocusFrom(rowView, event.modifiers & Qt.ShiftModifier ? -1 : 1)
    Keys.onBacktabPressed: callout.moveFocusFrom(rowView, -1)
    Keys.onUpPressed: callout.focusRow(rowIndex - 1)
    Keys.onDownPressed: callout.focusRow(rowIndex + 1)

    Rectangle {
        anchors.fill: parent
        color: rowView.selected ? callout.selectedBackground : callout.listBackground
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: callout.separator
    }

    // A press on the toggle selects the row (the library does that); the keyboard focus follows.
    Connections {
        target: rowView.row ? rowView.row.togglePlayButton : null
        function onPressed() { if (!rowView.activeFocus) rowView.forceActiveFocus() }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: { if (callout) callout.popup.selectRow(rowView.rowIndex); rowView.forceActiveFocus() }
    }

    ImageButtonView {
        id: togglePlayButton
        objectName: "togglePlayButton"
        x: 14 * rowView.s
        anchors.verticalCenter: parent.verticalCenter
        width: 60 * rowView.s
        height: 60 * rowView.s
        button: rowView.row ? rowView.row.togglePlayButton : null
        activeFocusOnTab: false
        // The row speaks for its toggle.
        Accessible.ignored: true
    }

    Column {
        anchors.left: togglePlayButton.right
        anchors.leftMargin: 16 * rowView.s
        anchors.right: parent.right
        anchors.rightMargin: 16 * rowView.s
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4 * rowView.s

        Text {
            objectName: "nameLabel"
            width: parent.width
            text: rowView.row && rowView.row.myFile ? rowView.row.myFile.name : ""
            color: rowView.selected ? Style.libSelectedText : callout.nameColor
            elide: Text.ElideRight
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.font3XL * rowView.s
            Accessible.ignored: true
        }
        Text {
            objectName: "statsLabel"
            width: parent.width
            text: rowView.row && rowView.row.myFile ? rowView.row.myFile.stats : ""
            color: rowView.selected ? Style.libSelectedText : callout.statsColor
            elide: Text.ElideRight
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontL * rowView.s
            Accessible.ignored: true
        }
    }

    // The keyboard focus, always drawn.
    FocusRing {
        inset: 2 * rowView.s
        ringColor: rowView.selected ? Style.focusRing : Style.focusRingOnLight
        visible: rowView.activeFocus
    }
}
