<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>ActionControls</name>
    <message>
        <source>参照...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>圧縮率は高いほうが高画質ですがファイルサイズが大きくなります</source>
        <translation>A higher quality gives better pictures but larger files</translation>
    </message>
    <message>
        <source>圧縮率：%1%</source>
        <translation>&amp;Quality: %1%</translation>
    </message>
</context>
<context>
    <name>Art</name>
    <message>
        <source>TORVToolへようこそ</source>
        <translation>Welcome to TORVTool</translation>
    </message>
    <message>
        <source>このプログラムはTORVカメラ用のユーティリティです。
カメラをUSBケーブルでつなぎ、カメラモードにして電源を入れてから、使いたい機能をクリックしてください。</source>
        <translation>This program is a utility for the TORV camera.
Connect the camera with a USB cable, set it to camera mode, switch it on and click the function you want.</translation>
    </message>
    <message>
        <source>カメラ内の全画像をJPEGかBMPで一度に保存します</source>
        <translation>Saves every picture at once, as JPEG or BMP</translation>
    </message>
    <message>
        <source>USBでつないだカメラのシャッターを一定間隔で押します</source>
        <translation>Presses the camera&apos;s shutter at a set interval</translation>
    </message>
</context>
<context>
    <name>SelectFolder</name>
    <message>
        <source>フォルダを選んで下さい</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>torv::gui::IntervalDialog</name>
    <message>
        <source>連続撮影をします</source>
        <translation>Interval shooting</translation>
    </message>
    <message>
        <source>1.参照を押して画像の保存先を指定してください</source>
        <translation>1. Press Browse and choose a &amp;folder</translation>
    </message>
    <message>
        <source>2.保存形式を指定してください</source>
        <translation>2. Choose the file format</translation>
    </message>
    <message>
        <source>圧縮率</source>
        <translation>&amp;Quality</translation>
    </message>
    <message>
        <source>3.撮影間隔を指定してください</source>
        <translation>3. Choose the &amp;interval</translation>
    </message>
    <message>
        <source>%1秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>&amp;Windowsビットマップ</source>
        <translation>&amp;Windows bitmap</translation>
    </message>
    <message>
        <source>カメラの画像は%1枚です。あと%2枚撮影できます</source>
        <translation>The camera holds %1 pictures: room for %2 more shots</translation>
    </message>
</context>
<context>
    <name>torv::gui::MainWindow</name>
    <message>
        <source>カメラ内画像をフォルダに連続セーブ</source>
        <translation>&amp;Save all pictures in the camera to a folder</translation>
    </message>
    <message>
        <source>指定時間間隔で連続撮影</source>
        <translation>Shoot at a set &amp;interval</translation>
    </message>
</context>
<context>
    <name>torv::gui::ProgressWindow</name>
    <message>
        <source>保存しています</source>
        <translation>Saving</translation>
    </message>
</context>
<context>
    <name>torv::gui::SaveAllDialog</name>
    <message>
        <source>カメラ内の画像を保存します</source>
        <translation>Save camera pictures</translation>
    </message>
    <message>
        <source>1.参照ボタンを押し保存先を指定してください</source>
        <translation>1. Press Browse and choose a &amp;folder</translation>
    </message>
    <message>
        <source>2.保存形式を指定してください</source>
        <translation>2. Choose the file format</translation>
    </message>
    <message>
        <source>自動階調補正</source>
        <translation>Auto &amp;tone</translation>
    </message>
    <message>
        <source>彩度強化</source>
        <translation>S&amp;aturation</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>&amp;Windowsビットマップ</source>
        <translation>&amp;Windows bitmap</translation>
    </message>
    <message>
        <source>擬似&amp;SXGA</source>
        <translation>&amp;Pseudo-SXGA</translation>
    </message>
    <message>
        <source>プレビュー</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>カメラの画像の保存が終わりました</source>
        <translation>Saving the camera&apos;s pictures has ended</translation>
    </message>
</context>
<context>
    <name>torv::gui::ShootingWindow</name>
    <message>
        <source>撮影しています</source>
        <translation>Shooting</translation>
    </message>
</context>
<context>
    <name>torv::gui::WaitNotice</name>
    <message>
        <source>カメラを待っています...</source>
        <translation>Waiting for the camera...</translation>
    </message>
</context>
</TS>
