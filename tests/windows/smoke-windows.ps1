# Starts the program and waits, up to a deadline, for a process of it with a main window titled
# "OpenGL glut Sample", the title the program must show; then stops it. Windows' own software
# OpenGL 1.1 is enough for it.
# Usage: smoke-windows.ps1 -Exe <path to spinning-triangle.exe> [-Seconds 60]
param([Parameter(Mandatory)][string]$Exe, [int]$Seconds = 60)
$ErrorActionPreference = 'Stop'

$title = 'OpenGL glut Sample'

$process = Start-Process -FilePath $Exe -PassThru
try {
    $deadline = (Get-Date).AddSeconds($Seconds)
    $found = $false
    while (-not $found -and (Get-Date) -lt $deadline) {
        $process.Refresh()
        if ($process.HasExited) { throw "the program ended with status $($process.ExitCode)" }
        $found = $process.MainWindowTitle -eq $title
        if (-not $found) { Start-Sleep -Milliseconds 200 }
    }
    if (-not $found) { throw "no window titled '$title' within $Seconds s" }
    Write-Output "ok: the window '$title' is open"
} finally {
    if (-not $process.HasExited) { Stop-Process -Id $process.Id -Force }
}
