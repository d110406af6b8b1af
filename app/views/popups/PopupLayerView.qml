import QtQuick
import TackPiano

// The popup layer over the whole window: every open popup centred (over the popup that raised it, when its
// owner is one that places itself, as the library does), the latest on top. Beneath the
// topmost modal popup a dimmed sheet takes all input. Escape goes to the topmost popup; the topmost popup
// takes the keyboard focus when it opens.
Item {
    id: root
    anchors.fill: parent
    readonly property bool active: PopupLayer.count > 0
    /// The last popup has gone: the screen beneath takes the keyboard focus back.
    signal allClosed()

    // The topmost popup keeps the keyboard focus as popups come and go.
    function focusTopmost() {
        if (repeater.count === 0) {
            root.allClosed()
            return
        }
        const slot = repeater.itemAt(repeater.count - 1)
        if (slot && slot.view)
            slot.view.forceActiveFocus()
    }
    Connections {
        target: PopupLayer
        function onPopupsChanged() { Qt.callLater(root.focusTopmost) }
    }

    Shortcut {
        sequence: "Escape"
        enabled: root.active
        context: Qt.ApplicationShortcut
        onActivated: PopupLayer.escape()
    }

    Repeater {
        id: repeater
        model: PopupLayer
        delegate: Item {
            id: slot
            required property var popup
            required property bool modal
            required property var ownerPopup
            required property int index
            // The centre of the box of an owner that places itself, in window coordinates; else none.
            readonly property bool overOwner: ownerPopup !== null && ownerPopup !== undefined
                                              && ownerPopup.calloutWidth !== undefined
                                              && ownerPopup.horizontalPosition >= 0
            readonly property real ownerCentreX: overOwner
                ? (ownerPopup.horizontalPosition + ownerPopup.calloutWidth / 2) * Style.s : root.width / 2
            readonly property real ownerCentreY: overOwner
                ? (ownerPopup.verticalPosition + (ownerPopup.arrowPointsUp ? ownerPopup.arrowHeight : 0)
                   + ownerPopup.boxHeight / 2) * Style.s
                : root.height / 2
            readonly property Item view: loader.item
            anchors.fill: root
            z: index

            // Input to everything beneath the topmost modal popup is blocked; clicks outside it do nothing.
            Rectangle {
                anchors.fill: parent
                visible: slot.index === PopupLayer.topmostModalIndex
                color: Style.dimSheet
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.AllButtons
                    onWheel: (wheel) => { wheel.accepted = true }
                }
            }

            Loader {
                id: loader
                source: slot.popup ? Qt.resolvedUrl(slot.popup.viewName) : ""
                // A popup that places itself (the library's callout) also fits itself to the window.
                readonly property bool placedByPopup: slot.popup !== null && slot.popup.horizontalPosition !== undefined
                                                      && slot.popup.horizontalPosition >= 0
                // A popup wider or taller than the window (666 by 300 in a 480-wide phone window) is
                // shrunk to fit, so none of its controls, the close button above all, is off the screen.
                scale: item && !placedByPopup ? Math.min(1, (root.width - 16) / width, (root.height - 16) / height) : 1
                transformOrigin: Item.Center
                // Centred on `centre`, kept inside the window; one too big for it is centred and shrunk.
                function place(centre, size, room) {
                    return size >= room ? Math.round((room - size) / 2)
                                        : Math.round(Math.max(0, Math.min(centre - size / 2, room - size)))
                }
                x: placedByPopup ? slot.popup.horizontalPosition * Style.s : place(slot.ownerCentreX, width, root.width)
                y: slot.popup && slot.popup.verticalPosition !== undefined && slot.popup.verticalPosition >= 0
                   ? slot.popup.verticalPosition * Style.s
                   : place(slot.ownerCentreY, height, root.height)
                onLoaded: {
                    item.popup = slot.popup
                    if (slot.index === repeater.count - 1)
                        item.forceActiveFocus()
                }
                // A popup's own frame eats clicks so they do not fall through to the screen.
                MouseArea {
                    anchors.fill: parent
                    z: -1
                }
            }
        }
    }
}
