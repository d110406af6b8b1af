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

    // Rows first, then the header's buttons.
    function focusChain() {
        const chain = []
        for (let i = 0; i < rowRepeater.count; ++i)
            chain.push(rowRepeater.itemAt(i))
        chain.push(shareButton, deleteButton, closeButton)
        return chain
    }
    // The image buttons hand their Tab to moveFocus (see ImageButtonView.passFocus), as in a PopupFrame.
    function moveFocus(forward) {
        moveFocusFrom(view.Window.activeFocusItem, forward ? 1 : -1)
        return true
    }
    function moveFocusFrom(from, step) {
        const chain = focusChain()
        let i = chain.indexOf(from)
        i = i < 0 ? 0 : (i + step + chain.length) % chain.length
        chain[i].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function focusRow(index) {
        if (index >= 0 && index < rowRepeater.count)
            rowRepeater.itemAt(index).forceActiveFocus()
    }
    // The close button has the focus when the library opens: a row takes the selection with the focus,
    // and nothing is selected until the user picks a row. Tab goes on to the first row.
    onActiveFocusChanged: {
        if (activeFocus && !rowsColumn.activeFocus && !header.activeFocus)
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

        Flickable {
            id: fileList
            objectName: "fileList"
            y: header.height
            width: skin.width
            height: skin.height - skin.arrowHeight - header.height
            contentHeight: rowsColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: "Saved recordings"

            Column {
                id: rowsColumn
                width: fileList.width

                Repeater {
                    id: rowRepeater
                    model: view.popup ? view.popup.rows : []
                    LibCalloutItemRendererView {
                        required property var modelData
                        required property int index
                        row: modelData
                        rowIndex: index
                        width: rowsColumn.width
                        height: (view.popup ? view.popup.rowHeight : 85) * view.s
                        callout: view
                    }
                }
            }

            Text {
                objectName: "emptyListLabel"
                visible: rowRepeater.count === 0
                // The list's own size: the content it sits in is as high as the rows, none here.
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
    }

    // Keeps the focused row in sight.
    function ensureVisible(item) {
        const top = item.y
        const bottom = item.y + item.height
        if (top < fileList.contentY)
            fileList.contentY = top
        else if (bottom > fileList.contentY + fileList.height)
            fileList.contentY = bottom - fileList.height
    }
}
