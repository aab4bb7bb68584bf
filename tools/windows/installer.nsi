; The Windows installer of Vantrel Player, built by tools/windows/build.sh from the zip's
; folder. It installs for the user alone, without administrator rights, and its
; uninstaller removes exactly what it put there: the files listed in files.nsh (written
; by build.sh from the zip's folder), the Start-menu entry, the start folder under
; Pictures and its capture folder while they are empty, and the registry values below. "Open with" lists the player for .DAT
; and .tag files; it never becomes their default program.
Unicode true
Target amd64-unicode
!include "${FILES}"

Name "Vantrel Player"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Vantrel Player"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Vantrel Player"
VIAddVersionKey /LANG=1033 "FileDescription" "Vantrel Player setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Vantrel"
VIAddVersionKey /LANG=1033 "LegalCopyright" "See LICENSES"

!define PROGID "VantrelPlayer.Recording"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel Player"
!define APP_KEY "Software\Classes\Applications\vantrel-player.exe"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vantrel Player"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start-menu entry starts the player in Pictures\Vantrel Player, where its
  ; capture folder then lies.
  CreateDirectory "$PICTURES\Vantrel Player"
  SetOutPath "$PICTURES\Vantrel Player"
  CreateShortcut "$SMPROGRAMS\Vantrel Player.lnk" "$INSTDIR\vantrel-player.exe" "" "$INSTDIR\vantrel-player.exe" 0

  ; "Open with": a program identifier of the player's own, offered for both kinds of
  ; file, and the program's own entry naming the kinds it opens.
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Vantrel recording"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\vantrel-player.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\vantrel-player.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.DAT\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\.tag\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Vantrel Player"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\vantrel-player.exe" "%1"'
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".DAT" ""
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".tag" ""

  ; Settings > Apps lists it, with its uninstaller.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vantrel Player"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vantrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantrel-player.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vantrel Player.lnk"
  RMDir "$PICTURES\Vantrel Player\capture"
  RMDir "$PICTURES\Vantrel Player"

  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegValue HKCU "Software\Classes\.DAT\OpenWithProgids" "${PROGID}"
  DeleteRegValue HKCU "Software\Classes\.tag\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.DAT\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.tag\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.DAT"
  DeleteRegKey /ifempty HKCU "Software\Classes\.tag"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
