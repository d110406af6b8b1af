import QtQuick
import QtQuick.Window
import TackPiano

// Draws a LibCallout: the title and the share, delete and close buttons on a dark header, the rows of
// the saved recordings on a light list below, all in the flat BoxyCalloutSkin with its arrow pointing at
// the library button. The keyboard: Tab and Shift+Tab go round the rows, share, delete and close; Space
// or Enter plays or stops the focused row or presses the focused button; Up and Down move between rows;
// Escape closes (the layer sends it to the popup). The close button has the focus at first.
FocusScope {
    id: view
    property LibCallout popup
    readonly property real s: Style.s

    // Colours of the list, from the style sheet (whose contrast check covers them).
    readonly property color listBackground: Style.libListBackground
    readonly property color selectedBackground: Style.libSelectedBackground
    readonly property color separator: Style.libSeparator
    readonly property color nameColor: Style.libNameColor
    readonly property color statsColor: Style.libStatsColor

    width: popup ? popup.calloutWidth * s : 0
    height: popup ? (popup.boxHeight + popup.arrowHeight) * s : 0

    Binding { target: view.popup; property: "layoutScale"; value: view.s; when: view.popup !== null }

    Accessible.role: Accessible.Dialog
    Accessible.name: popup ? popup.accessibleTitle : ""
    Accessible.description: popup ? popup.accessibleDescription : ""

    // Rows first, then the header's buttons. Only the rows in sight have items: a row's place in the
    // chain is its index, and moving to one brings it into sight first.
    readonly property var buttonChain: [shareButton, deleteButton, closeButton]
    // The image buttons hand their Tab to moveFocus (see ImageButtonView.passFocus), as in a PopupFrame.
    function moveFocus(forward) {
        moveFocusFrom(view.Window.activeFocusItem, forward ? 1 : -1)
        return true
    }
    function moveFocusFrom(from, step) {
        const rows = fileList.count
        const length = rows + buttonChain.length
        const button = buttonChain.indexOf(from)
        let i = button >= 0 ? rows + button : (from && from.callout === view ? from.rowIndex : -1)
        i = i < 0 ? 0 : (i + step + length) % length
        if (i < rows)
            focusRow(i, step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            buttonChain[i - rows].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function focusRow(index, reason) {
        if (index < 0 || index >= fileList.count)
            return
        // The current item is kept while it is out of sight, so the focus never sits on a row that goes.
        fileList.currentIndex = index
        fileList.positionViewAtIndex(index, ListView.Contain)
        if (fileList.currentItem)
            fileList.currentItem.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    // The close button has the focus when the library opens: a row takes the selection with the focus,
    // and nothing is selected until the user picks a row. Tab goes on to the first row.
    onActiveFocusChanged: {
        if (activeFocus && !fileList.activeFocus && !header.activeFocus)
            closeButton.forceActiveFocus()
    }

    BoxyCalloutSkin {
        id: skin
        anchors.fill: parent
        arrowPointsUp: view.popup ? view.popup.arrowPointsUp : true
        arrowX: view.popup ? view.popup.arrowX * view.s : 0
        backgroundColor: view.listBackground
        arrowColor: arrowPointsUp ? Style.chromeColor : view.listBackground

        FocusScope {
            id: header
            width: skin.width
            height: (view.popup ? view.popup.headerHeight : 80) * view.s

            Rectangle {
                objectName: "headerBackground"
                anchors.fill: parent
                color: Style.chromeColor
            }
            Text {
                id: calloutTitleLabel
                objectName: "calloutTitleLabel"
                anchors.left: parent.left
                anchors.leftMargin: 20 * view.s
                anchors.right: toolGroup.left
                anchors.rightMargin: 12 * view.s
                anchors.verticalCenter: parent.verticalCenter
                text: view.popup ? view.popup.calloutTitle : ""
                color: Style.cream
                elide: Text.ElideRight
                font.family: Style.robotoBold
                font.bold: true
                font.pixelSize: Style.fontTitle * view.s
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                id: toolGroup
                objectName: "toolGroup"
                anchors.right: parent.right
                anchors.rightMargin: 12 * view.s
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10 * view.s

                ImageButtonView {
                    id: shareButton
                    objectName: "shareButton"
                    width: 60 * view.s
                    height: 60 * view.s
                    button: view.popup ? view.popup.shareButton : null
                    opacity: view.popup && view.popup.hasSelection ? 1 : 0.4
                    Accessible.description: view.popup && view.popup.hasSelection ? "Uploads it and opens its share page"
                                                                                  : "Select a recording first"
                }
                ImageButtonView {
                    id: deleteButton
                    objectName: "deleteButton"
                    width: 60 * view.s
                    height: 60 * view.s
                    button: view.popup ? view.popup.deleteButton : null
                    opacity: view.popup && view.popup.hasSelection ? 1 : 0.4
                    Accessible.description: view.popup && view.popup.hasSelection ? "Deletes it at once"
                                                                                  : "Select a recording first"
                }
                ImageButtonView {
                    id: closeButton
                    objectName: "closeButton"
                    width: 60 * view.s
                    height: 60 * view.s
                    button: view.popup ? view.popup.closeButton : null
                }
            }
        }

        // Rows are made as they come into sight and dropped as they leave it.
        ListView {
            id: fileList
            objectName: "fileList"
            y: header.height
            width: skin.width
            height: skin.height - skin.arrowHeight - header.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // The rows take the keys themselves; the list only scrolls.
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            currentIndex: -1
            reuseItems: false
            Accessible.role: Accessible.List
            Accessible.name: "Saved recordings"
            model: view.popup ? view.popup.rowModel : null

            delegate: LibCalloutItemRendererView {
                required property var renderer
                required property int index
                row: renderer
                rowIndex: index
                width: fileList.width
                height: (view.popup ? view.popup.rowHeight : 85) * view.s
                callout: view
            }
        }

        Text {
            objectName: "emptyListLabel"
            visible: fileList.count === 0
            y: fileList.y
            width: fileList.width
            height: fileList.height
            padding: 24 * view.s
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "No saved recordings yet. Record a performance and save it to find it here."
            color: view.statsColor
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontXL * view.s
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Keeps the focused row in sight and current (so it keeps its item while scrolled away).
    function ensureVisible(item) {
        if (fileList.currentIndex !== item.rowIndex)
            fileList.currentIndex = item.rowIndex
        fileList.positionViewAtIndex(item.rowIndex, ListView.Contain)
    }
}
