# The rules: the program's decisions (the power tracker and its parts among them) and the
# readers of its files and of SSTP replies, with nothing of the widget, the tray, the network
# or D-Bus. Qt Core only, plus Qt Gui for the
# QColor value a skin's position file holds. Included by the top CMakeLists.txt and by the fuzz
# build, so that the fuzzers and the rule tests link exactly this and a widget header in a
# rule fails to compile. Spelled out file by file: a new file lands in tovarin_core unless it
# is added here.
set(TOVARIN_RULES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOVARIN_RULES_FILES
  app/GestureTable.cpp app/GestureTable.h
  app/PowerNotice.cpp app/PowerNotice.h
  messaging/MessageTable.cpp messaging/MessageTable.h
  messaging/MessageTableReader.cpp messaging/MessageTableReader.h
  messaging/ScriptPlainText.cpp messaging/ScriptPlainText.h
  messaging/SstpEndpoint.h
  messaging/SstpReply.cpp messaging/SstpReply.h
  messaging/SstpRequest.cpp messaging/SstpRequest.h
  platform/files/Cp932Codec.cpp platform/files/Cp932Codec.h
  platform/powersource/PowerMapping.cpp platform/powersource/PowerMapping.h
  platform/powersource/PowerReadings.h
  platform/powersource/PowerSource.h
  platform/files/ProgramFolder.cpp platform/files/ProgramFolder.h
  platform/files/ProgramLayout.cpp platform/files/ProgramLayout.h
  platform/screen/ScreenPlace.cpp platform/screen/ScreenPlace.h
  platform/files/TextLines.cpp platform/files/TextLines.h
  platform/powersource/SupplyAttribute.cpp platform/powersource/SupplyAttribute.h
  platform/powersource/SysfsPowerSource.cpp platform/powersource/SysfsPowerSource.h
  platform/session/TimerClock.cpp platform/session/TimerClock.h
  platform/session/UnloadSignals.cpp platform/session/UnloadSignals.h
  power/ChargeState.cpp power/ChargeState.h
  power/IntervalTimer.cpp power/IntervalTimer.h
  power/LevelBands.cpp power/LevelBands.h
  power/PowerDisplay.cpp power/PowerDisplay.h
  power/PowerSourceTransition.cpp power/PowerSourceTransition.h
  power/PowerTracker.cpp power/PowerTracker.h
  power/RunTimeText.cpp power/RunTimeText.h
  settings/Settings.h
  settings/SettingsFile.cpp settings/SettingsFile.h
  skins/SkinChooserFit.cpp skins/SkinChooserFit.h
  skins/SkinFolderList.cpp skins/SkinFolderList.h
  skins/SkinLayout.cpp skins/SkinLayout.h
  skins/SkinPositionFile.cpp skins/SkinPositionFile.h)
list(TRANSFORM TOVARIN_RULES_FILES PREPEND ${TOVARIN_RULES_DIR}/ OUTPUT_VARIABLE TOVARIN_RULES_PATHS)

add_library(tovarin_rules STATIC ${TOVARIN_RULES_PATHS})
# Its files go with the program's libraries, not into the program folder.
set_target_properties(tovarin_rules PROPERTIES AUTOMOC ON
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src
  AUTOGEN_BUILD_DIR ${CMAKE_BINARY_DIR}/src/tovarin_rules_autogen)
target_include_directories(tovarin_rules PUBLIC ${TOVARIN_RULES_DIR})
target_link_libraries(tovarin_rules PUBLIC Qt6::Core Qt6::Gui)
