import QtQuick
import TackPiano

// Draws the tablet information screen (InfoTabletView): the navigation column on the left, the current
// section on the right. A section's loader becomes active on its first visit and stays so; the states fade
// the sections in and out and fold the title row away for the credits.
InfoTabletView {
    id: view
    readonly property real s: InfoStyle.s
    // Where Tab and Shift+Tab enter the screen.
    property Item firstControl: null
    readonly property Item lastControl: closeButton
    // The length of the change between sections (tests set 0).
    property int transitionMs: 240
    readonly property var sectionTitles: ({ appGuide: "How to play", essay: view.essayTitle, credits: "Credits" })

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
        width: 270 * view.s
        height: parent.height
        color: InfoStyle.nav
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Information sections"

        Column {
            id: navVGroup
            objectName: "navVGroup"
            width: parent.width
            topPadding: 28 * view.s

            Text {
                x: 28 * view.s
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
                    width: navVGroup.width
                    text: view.navLabels[index]
                    highlighted: view.highlightedLabel === index
                    onActivated: view.navLabelPressed(index)
                    Component.onCompleted: if (index === 0) view.firstControl = this
                }
            }
            Item { width: 1; height: 24 * view.s }
            InfoPageLine { color: InfoStyle.line }
            Item { width: 1; height: 12 * view.s }
            ContactLabel {
                id: contactLabel
                objectName: "navLabel3"
                width: navVGroup.width
                text: view.navLabels[3]
                address: view.contactAddress
                onActivated: view.navLabelPressed(3)
            }
        }
        Text {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 28 * view.s
            anchors.bottomMargin: 22 * view.s
            text: view.versionLine
            color: InfoStyle.secondary
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontXS * view.s
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: contentColumn
        anchors.left: navGroup.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 44 * view.s
        anchors.rightMargin: 28 * view.s

        Item {
            id: titleRow
            width: parent.width
            height: 84 * view.s
            clip: true
            Text {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14 * view.s
                width: parent.width - 90 * view.s
                text: view.sectionTitles[view.section]
                color: InfoStyle.text
                font.family: Style.robotoBold
                font.bold: true
                font.pixelSize: Style.fontDisplay * view.s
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
        anchors.margins: 22 * view.s
        width: 56 * view.s
        height: 56 * view.s
        button: view.closeButton
    }
}
