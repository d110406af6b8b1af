import QtQuick
import QtQuick.Controls.Basic
import TackPiano

// A vertically scrolling page. It keeps its position while hidden, scrolls with the arrow and page keys
// when focused, and brings a focused entry into view (ensureVisible).
Flickable {
    id: page
    default property alias content: column.data
    property real padding: 0
    property alias spacing: column.spacing
    readonly property real s: InfoStyle.s

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * padding
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    Accessible.role: Accessible.Pane
    Accessible.focusable: true

    function scrollBy(dy) {
        contentY = Math.max(0, Math.min(Math.max(0, contentHeight - height), contentY + dy))
    }
    function ensureVisible(item) {
        const top = item.mapToItem(column, 0, 0).y + padding
        const margin = 16 * s
        if (top - margin < contentY)
            contentY = Math.max(0, top - margin)
        else if (top + item.height + margin > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), top + item.height + margin - height)
    }

    Keys.onUpPressed: scrollBy(-60 * s)
    Keys.onDownPressed: scrollBy(60 * s)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_PageDown || (event.key === Qt.Key_Space && !(event.modifiers & Qt.ShiftModifier)))
            scrollBy(height * 0.9)
        else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_Space)
            scrollBy(-height * 0.9)
        else if (event.key === Qt.Key_Home)
            contentY = 0
        else if (event.key === Qt.Key_End)
            scrollBy(contentHeight)
        else
            return
        event.accepted = true
    }

    Column {
        id: column
        x: page.padding
        y: page.padding
        width: page.width - 2 * page.padding
    }

    ScrollIndicator.vertical: ScrollIndicator {
        contentItem: Rectangle {
            implicitWidth: 4 * page.s
            radius: width / 2
            visible: page.contentHeight > page.height + 1
            color: InfoStyle.secondary
            opacity: page.moving ? 0.7 : 0.3
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }

    // The keyboard focus on the page itself.
    FocusRing {
        parent: page
        visible: page.activeFocus
    }
}
