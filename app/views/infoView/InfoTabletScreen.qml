import QtQuick
import TackPiano

// Draws the tablet information screen (InfoTabletView): the navigation column on the left, the current
// section on the right. A section's loader becomes active on its first visit and stays so; the states fade
// the sections in and out and fold the title row away for the credits. A window too small for the column
// beside the text (a desktop keeps the tablet layout when narrowed) is drawn compact: the labels in a bar
// across the top beside the close button, wrapping as they must, and the version line under the text.
InfoTabletView {
    id: view
    readonly property real s: InfoStyle.s
    // Where Tab and Shift+Tab enter the screen.
    property Item firstControl: null
    readonly property Item lastControl: closeButton
    // The length of the change between sections (tests set 0).
    property int transitionMs: 240
    readonly property var sectionTitles: ({ appGuide: "How to play", essay: view.essayTitle, credits: "Credits" })
    // The column needs 720 by 420 to sit beside the text with its version line below its labels.
    readonly property bool compact: width < 720 * s || height < 420 * s

    states: [
        State {
            name: "appGuide"
            PropertyChanges { target: guideLoader; opacity: 1 }
            PropertyChanges { target: guideShift; y: 0 }
        },
        State {
            name: "essay"
            PropertyChanges { target: essayLoader; opacity: 1 }
            PropertyChanges { target: essayShift; y: 0 }
        },
        State {
            name: "credits"
            PropertyChanges { target: creditsLoader; opacity: 1 }
            PropertyChanges { target: creditsShift; y: 0 }
            // The credits take the full height: the title row gives way (the other sections keep their
            // size, and so their scroll positions).
            PropertyChanges { target: titleRow; opacity: 0 }
        }
    ]
    transitions: Transition {
        NumberAnimation { properties: "opacity,y"; duration: view.transitionMs; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.fill: parent
        color: InfoStyle.page
    }

    // The navigation column.
    Rectangle {
        id: navGroup
        objectName: "navGroup"
        width: view.compact ? parent.width : 270 * view.s
        height: view.compact ? navVGroup.height + 8 * view.s : parent.height
        color: InfoStyle.nav
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Information sections"

        // Each label takes the column's width, so the flow stacks them; compact, they take their own and
        // stand side by side, leaving room for the close button.
        Flow {
            id: navVGroup
            objectName: "navVGroup"
            width: view.compact ? parent.width - closeButton.width - 16 * view.s : parent.width
            topPadding: view.compact ? 4 * view.s : 28 * view.s

            Text {
                visible: !view.compact
                width: navVGroup.width
                leftPadding: 28 * view.s
                bottomPadding: 14 * view.s
                text: "INFORMATION"
                color: InfoStyle.secondary
                font.family: Style.robotoBold
                font.bold: true
                font.pixelSize: Style.fontXS * view.s
                font.letterSpacing: 2 * view.s
                Accessible.ignored: true
            }
            Repeater {
                model: 3
                NavLabel {
                    required property int index
                    objectName: "navLabel" + index
                    compact: view.compact
                    width: view.compact ? implicitWidth : navVGroup.width
                    text: view.navLabels[index]
                    highlighted: view.highlightedLabel === index
                    onActivated: view.navLabelPressed(index)
                    Component.onCompleted: if (index === 0) view.firstControl = this
                }
            }
            Item { visible: !view.compact; width: navVGroup.width; height: 24 * view.s }
            InfoPageLine { visible: !view.compact; color: InfoStyle.line }
            Item { visible: !view.compact; width: navVGroup.width; height: 12 * view.s }
            ContactLabel {
                id: contactLabel
                objectName: "navLabel3"
                compact: view.compact
                width: view.compact ? implicitWidth : navVGroup.width
                text: view.navLabels[3]
                address: view.contactAddress
                onActivated: view.navLabelPressed(3)
            }
        }
    }
    // At the foot of the navigation column; compact, under the text.
    Text {
        id: versionText
        objectName: "versionLine"
        x: view.compact ? 16 * view.s : 28 * view.s
        y: view.height - height - (view.compact ? 8 : 22) * view.s
        text: view.versionLine
        color: InfoStyle.secondary
        font.family: Style.robotoRegular
        font.pixelSize: Style.fontXS * view.s
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        id: contentColumn
        anchors.left: view.compact ? parent.left : navGroup.right
        anchors.right: parent.right
        anchors.top: view.compact ? navGroup.bottom : parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: (view.compact ? 16 : 44) * view.s
        anchors.rightMargin: (view.compact ? 16 : 28) * view.s
        anchors.bottomMargin: view.compact ? versionText.height + 16 * view.s : 0

        Item {
            id: titleRow
            width: parent.width
            height: (view.compact ? 52 : 84) * view.s
            clip: true
            Text {
                objectName: "sectionTitle"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: (view.compact ? 10 : 14) * view.s
                // Compact, the close button is in the bar above.
                width: parent.width - (view.compact ? 0 : 90 * view.s)
                text: view.sectionTitles[view.section]
                color: InfoStyle.text
                font.family: Style.robotoBold
                font.bold: true
                font.pixelSize: (view.compact ? Style.fontXL : Style.fontDisplay) * view.s
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            InfoPageLine { anchors.bottom: parent.bottom }
        }

        // The content area: one loader per section, made on the first visit and kept.
        Item {
            id: contentArea
            objectName: "contentArea"
            anchors.top: titleRow.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Loader {
                id: guideLoader
                objectName: "appGuideSection"
                anchors.fill: parent
                transform: Translate { id: guideShift; y: 24 * view.s }
                opacity: 0
                visible: opacity > 0
                active: view.createdSections.indexOf("appGuide") >= 0
                sourceComponent: ScrollPage {
                    id: guidePage
                    objectName: "guidePage"
                    Accessible.name: "How to play"
                    AppInfoGroupView {
                        id: appInfoGroup
                        objectName: "appInfoGroup"
                        width: guidePage.width - 24 * view.s
                        state: "tablet"
                    }
                }
            }
            Loader {
                id: essayLoader
                objectName: "essaySection"
                anchors.fill: parent
                transform: Translate { id: essayShift; y: 24 * view.s }
                opacity: 0
                visible: opacity > 0
                active: view.createdSections.indexOf("essay") >= 0
                sourceComponent: EssayGroup {
                    objectName: "essayHGroup"
                    title: view.essayTitle
                    paragraphs: view.essayParagraphs
                }
            }
        }
        // The credits take the whole column, title row included.
        Loader {
            id: creditsLoader
            objectName: "creditsSection"
            anchors.fill: parent
            transform: Translate { id: creditsShift; y: 24 * view.s }
            opacity: 0
            visible: opacity > 0
            active: view.createdSections.indexOf("credits") >= 0
            sourceComponent: InfoTabletCreditsView {}
        }
    }

    ImageButtonView {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: (view.compact ? 4 : 22) * view.s
        width: Math.max(44, (view.compact ? 44 : 56) * view.s)
        height: width
        button: view.closeButton
    }
}
